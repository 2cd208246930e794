// A library named as one of wlroots' is (the build names each copy) and
// holding nothing of it: kova-fake-wlr's copies are linked against these, so
// that their executables need the wlroots a test chooses.
extern "C" int kova_stub_wlroots()
{
    return 0;
}
