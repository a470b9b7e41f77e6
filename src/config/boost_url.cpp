// Boost.URL compiled into the program, so that no build needs its library.
// One of its sources includes <iostream> and uses none of it. With this
// standard library (GCC 12's), that header gives every file that includes it
// a static initialiser of the standard streams, which links their whole
// locale machinery into the program: most of the Windows executable. The
// streams' own headers stand in for it, and its include guard keeps it out.
#include <istream>
#include <ostream>
#define _GLIBCXX_IOSTREAM 1  // NOLINT(bugprone-reserved-identifier): the header's own guard
#include <boost/url/src.hpp>
