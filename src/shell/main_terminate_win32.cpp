// What ends orientix.exe when an exception is not caught (a string block that cannot be
// allocated: nothing catches it). libstdc++'s default handler first prints the exception's
// demangled type to stderr, which a GUI program does not have, and it links the demangler and
// a printf with it: about 70 KB of the executable, loaded into every run's private memory
// under Wine, for a line nobody sees. This one ends the process the same way, by abort().
#include <cstdlib>

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx
#endif
