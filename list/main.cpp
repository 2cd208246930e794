// Process entry of kova-list; the work is in kova_list_main, in
// libkova-list.so.
#include "list/kova_list_main.h"

int main(int argc, char** argv)
{
    return kova_list_main(argc, argv);
}
