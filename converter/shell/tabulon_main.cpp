/*
 * The entry point; all behaviour and the exit code come from RunTabulon.
 */
#include "shell/tabulon_app.h"

int main(int argc, char** argv)
{
    return tabulon::RunTabulon(argc, argv);
}
