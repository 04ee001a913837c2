#include "main_window/Frm_Principal.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tessaly::Frm_Principal w;
    w.show();
    return app.exec();
}
