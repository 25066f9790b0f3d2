// Whole-factor and filling scaling of the picture: the largest factor that
// fits, or the largest rectangle of the picture's shape, centred (see
// WindowLayout.hpp).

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

PictureRect PlacePicture(int w, int h, int picW, int picH, bool fill)
{
    if (w <= 0 || h <= 0 || picW <= 0 || picH <= 0)
        return { 0, 0, 0, 0, 1 };
    const int whole = LargestScale(w, h, picW, picH);
    if (!fill && whole >= 1)
        return FitPicture(w, h, picW, picH);
    PictureRect r;
    // Width-bound when w / picW is the smaller ratio; in 64 bits, as a side
    // times a side may pass 2^31 for absurd sizes.
    if ((long long)w * picH <= (long long)h * picW) {
        r.w = w;
        r.h = (int)(((long long)w * picH + picW / 2) / picW);
    }
    else {
        r.h = h;
        r.w = (int)(((long long)h * picW + picH / 2) / picH);
    }
    if (r.w < 1)
        r.w = 1;
    if (r.h < 1)
        r.h = 1;
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    r.scale = whole < 1 ? 1 : whole;
    return r;
}

} // namespace host
