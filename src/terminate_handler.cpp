// The plugin's own terminate handler, in place of the runtime's verbose one. The runtime names
// its default handler both in its initial handler and in std::set_terminate, so installing a
// handler with std::set_terminate alone still links the verbose handler, its demangler and its
// number formatting (about 76 KiB of a 306 KiB DLL). Defining that handler here keeps the
// runtime's copy out of the link; should the runtime ever be linked in anyway, the link fails
// on the duplicate instead of quietly growing again.
//
// The verbose handler writes the exception's type and text to standard error and then aborts;
// a game has no console to show that text, so aborting is all a player could see of it.
#include <cstdlib>
#include <exception>

// Only the GNU runtime has this handler; any other runtime keeps its own.
#if defined(__GLIBCXX__)
namespace __gnu_cxx {

// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's own name is what keeps its copy out
void __verbose_terminate_handler() {
    std::abort();
}

}  // namespace __gnu_cxx
#endif
