#ifndef KESTAL_HOST_WINDOW_LAYOUT_HPP
#define KESTAL_HOST_WINDOW_LAYOUT_HPP

// Where the console's picture goes in a window or screen of any size: scaled
// by the largest whole factor that fits, centred, black all round. Pure
// arithmetic, shared by every host that shows the picture.

namespace host {

struct PictureRect {
    int x, y, w, h;
    int scale;
};

// The largest whole factor at which a picW x picH picture fits in w x h;
// 0 when not even the unscaled picture fits.
int LargestScale(int w, int h, int picW, int picH);

// The picture's place in an output of w x h pixels (scale at least 1: an
// output smaller than the picture shows its centre).
PictureRect FitPicture(int w, int h, int picW, int picH);

} // namespace host

#endif
