#pragma once
// A data file of a third recorder ("Chambre froide", 4 channels, a day of
// hourly measurements), for a start with a file beside two recorders.
#include "core/Global_Records.h"
#include "data_files/File_Dispatch.h"
#include "platform/clock.h"

#include <QDir>
#include <gtest/gtest.h>

namespace tessaly::testing {

inline QString SavedThirdRecorderFile(const QString& folder)
{
    LoggerRecord file;
    InitLoggerDefaults(file, ModelType::Pelion);
    file.Entete1 = QStringLiteral("Chambre froide");
    file.NbVoies = 4;
    data_set set;
    for (int i = 1; i <= 24; ++i) {
        set.MeasureData(i).DateVoie(1) = platform::toOleDate(QDate(2025, 9, 2), QTime(i - 1, 0));
        set.MeasureData(i).Valeurs(1).Valeur = 4.5f;
    }
    file.NbMesures = 24;
    QString path = QDir(folder).filePath(QStringLiteral("Chambre-froide.pnd"));
    EXPECT_TRUE(SaveFileByExtension(path, file, set, {}, -1.0, -1.0));
    return path;
}

} // namespace tessaly::testing
