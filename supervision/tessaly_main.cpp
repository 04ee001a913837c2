#include "main_window/Start_Up.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return tessaly::Main(app);
}
