// Process entry of kova; the work is in kova_main, in libkova-cli.so.
#include "cli/kova_main.h"

int main(int argc, char** argv)
{
    return kova_main(argc, argv);
}
