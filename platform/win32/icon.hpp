// Pictures made into Windows icons: the window's and the notification area's.
#pragma once

#include <windows.h>

#include "../png.hpp"

namespace kx::platform::win32 {

// The picture scaled to size x size by averaging the source pixels each target pixel
// covers (weighted by alpha, so transparent edges do not darken), straight alpha kept.
RgbaImage scale_rgba(const RgbaImage& src, int size);

// An icon of size x size pixels from the picture; nullptr when Windows refuses it. The
// caller destroys it with DestroyIcon.
HICON icon_from_rgba(const RgbaImage& img, int size);

}  // namespace kx::platform::win32
