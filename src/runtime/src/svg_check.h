#pragma once

#include <string>
#include <string_view>

#include "runtime/geometry.h"

namespace rt {

// The well-formedness check behind checkSvg(), for the scene parser, which also needs the
// document's size: scans the document once; on success returns an empty string and fills
// `size` with the view box (or 0, 0, width, height), else returns what is wrong.
std::string scanSvg(std::string_view svg, Rect* size);

}  // namespace rt
