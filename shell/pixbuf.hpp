#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "config/image.hpp"
#include "shell/gobject_ptr.hpp"

namespace norvek::shell {

// A pixbuf that owns a copy of the image's RGBA bytes.
GObjectPtr<GdkPixbuf> pixbuf_from_image(const config::DecodedImage& image);

} // namespace norvek::shell
