#pragma once

#include "window/logo_bitmap.h"

namespace tarvik {

// The logo the window shows before anything was opened or read: a plain ticket shape.
LogoBitmap startupLogo();

}  // namespace tarvik
