#pragma once

// Numbers written exactly (hexadecimal floating point), so that two readings compare equal only
// when they are the same double.
#include <cstdio>
#include <string>

#include "runtime/geometry.h"

namespace testing_text {

inline std::string exact(double d)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", d);
    return buf;
}

inline std::string exact(const rt::Rect& r)
{
    return exact(r.x) + "," + exact(r.y) + "," + exact(r.w) + "," + exact(r.h);
}

}  // namespace testing_text
