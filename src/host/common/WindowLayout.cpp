// Whole-factor scaling of the picture: the largest factor that fits and the
// centred rectangle it fills (see WindowLayout.hpp).

#include "host/common/WindowLayout.hpp"

namespace host {

int LargestScale(int w, int h, int picW, int picH)
{
    if (w <= 0 || h <= 0 || picW <= 0 || picH <= 0)
        return 0;
    int sx = w / picW, sy = h / picH;
    return sx < sy ? sx : sy;
}

PictureRect FitPicture(int w, int h, int picW, int picH)
{
    int scale = LargestScale(w, h, picW, picH);
    if (scale < 1)
        scale = 1;
    PictureRect r;
    r.scale = scale;
    r.w = picW * scale;
    r.h = picH * scale;
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

} // namespace host
