#ifndef KESTAL_HOST_WINDOW_LAYOUT_HPP
#define KESTAL_HOST_WINDOW_LAYOUT_HPP

// Where the console's picture goes in a window or screen of any size: scaled
// by the largest whole factor that fits, or filling the output with its
// shape kept; centred, black all round. Pure arithmetic, shared by every
// host that shows the picture.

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

// The picture's place as the window shows it: with `fill`, the largest
// rectangle of the picture's shape (scale: the whole factor the sharp
// scaling enlarges by before it smooths the rest, at least 1); without,
// FitPicture's. Either way an output smaller than the picture gets it scaled
// down to fit, never cut (scale 1).
PictureRect PlacePicture(int w, int h, int picW, int picH, bool fill);

} // namespace host

#endif
