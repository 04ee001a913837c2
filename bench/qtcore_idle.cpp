// The floor of any command line built on Qt Core: a program that loads the library
// (and the libraries it loads in turn), makes one string and ends.
#include <QString>

int main(int argc, char**)
{
    return QString::number(argc).isEmpty() ? 1 : 0;
}
