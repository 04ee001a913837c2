// The start-up floor of any command line built on Qt Core: a program that loads
// the library (and the libraries it loads in turn), makes its application object,
// as every Qt program does before its work, and ends.
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return QCoreApplication::arguments().isEmpty() ? 1 : 0;
}
