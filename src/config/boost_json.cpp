// Boost.JSON compiled into the program, so that no build needs its library.
#include <boost/json/src.hpp>
