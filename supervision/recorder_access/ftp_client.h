#pragma once
#include <QString>
#include <QStringList>
#include <memory>

// The small FTP client that fetches the operator-panel recorder's log files:
// connect and log in, list a folder's files, download a file, quit. It stands
// on libcurl; each request runs on a worker thread while the calling thread's
// event loop keeps running, so a window stays alive during a transfer.
//
// Results are 0 on success, otherwise libcurl's result code (never 0 for a
// failure). Every request is bounded: connecting and logging in by the connect
// time-out, each server reply and a listing by the request time-out (20 s by
// default), and a download by a low-speed limit that a trickle cannot meet
// and by an overall limit proportional to the file's size (ftp_limits).
// Remote paths are percent-encoded segment by segment, so that no name (";",
// "?", "#", "%"...) can change the request sent. A request made inside a
// recorder session's job ends at once when the session's link is aborted.
namespace tessaly {

// The bounds of the requests.
struct ftp_limits {
    int connectTimeoutS = 20;        // connecting and logging in
    int lowSpeedBytes = 1024;        // a transfer moving fewer bytes a second than this...
    int lowSpeedTimeS = 30;          // ...for this long ends
    int transferFloorS = 60;         // each download may take this long...
    int transferBytesPerS = 16384;   // ...plus its size read at this rate
    bool operator==(const ftp_limits&) const = default;
};

class FTPModule {
public:
    static constexpr int kDefaultPort = 21;
    static constexpr int kDefaultRequestTimeoutS = 20;

    FTPModule();
    ~FTPModule();
    FTPModule(const FTPModule&) = delete;
    FTPModule& operator=(const FTPModule&) = delete;

    // Drops any open session and puts the settings back to port 21 and the
    // default time-out.
    void FtpInit();
    // Keeps host, port (0 means 21), user and password, blanks trimmed, and
    // logs in ("CD /"). The password is never logged.
    [[nodiscard]] int FtpConnect(const QString& host, int port, const QString& user, const QString& password);
    // Goes to the root folder of the server (checks the login).
    [[nodiscard]] int FtpNavToRoot();
    // Names of the plain files of a remote folder, in listing order; folders
    // are left out. Empty on any failure (status, when given, tells which).
    QStringList FtpListDir(const QString& folder, int* status = nullptr);
    // Stores the remote file at the local path: written beside it under a
    // temporary name and renamed when complete, so a failed download leaves
    // nothing (or the previous file) behind.
    [[nodiscard]] int FtpDownloadFile(const QString& remotePath, const QString& localPath);
    // Ends the session.
    [[nodiscard]] int FtpQuit();

    void setRequestTimeoutSeconds(int seconds);
    // Values below 1 keep the defaults.
    void setLimits(const ftp_limits& limits);
    // The last failure as text ("" after a success); a time-out or a limit
    // names its cause ("transfert trop lent ...", "durée maximale ...").
    QString lastError() const { return m_lastError; }

private:
    struct impl;
    std::unique_ptr<impl> d;
    QString m_lastError;
};

// Parses an MLSD listing (one "facts; name" entry a line): the names whose
// type fact is "file", in order.
QStringList ParseMlsdListing(const QByteArray& listing);
// Parses a Unix-style LIST listing: the names of entries that are not folders
// (first character "d") and do not end with "/", in order.
QStringList ParseUnixListing(const QByteArray& listing);

} // namespace tessaly
