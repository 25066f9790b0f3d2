#ifndef KESTAL_WEB_HOST_HPP
#define KESTAL_WEB_HOST_HPP

// The browser's implementation of the console library contract: options of
// one run, and the calls into the page (kestal-page.js, reached through
// library_kestal.js) that the web host's files share.

#include <stdint.h>

#include <vector>

#include "host/common/Replay.hpp"

namespace web {

struct Options {
    bool uncapped = false; // no pacing: yield to the browser only to keep the page alive
    bool hash = false;     // collect a frame hash line per presented frame
    long frames = 0;       // 0: no limit
    bool trace = false;    // collect a trace line per stage step
};

void Configure(const Options &options);
// Buttons for each logic step come from the replay's runs; past the end no
// button is held. Replaces keyboard and gamepads.
void SetReplay(const std::vector<host::ReplayRun> &runs);
long StepCount();
// Shows the last frame and hands the step count and pending hash lines to
// the page (done at every yield; call once more when the run ends).
void ReportToPage();
// The page stands the game still (its options are open, its tab is
// hidden): no logic step runs until it lets go. Quit ends the run through
// the engine's normal shutdown.
void SetPaused(bool paused);
void RequestQuit();

} // namespace web

// Implemented by the page through library_kestal.js.
extern "C" {
// Held logical buttons from keyboard and gamepads, bit i for button i of the
// replay format's order; a press since the last call counts once even if
// already released.
int kestal_js_buttons();
// Draws the width x height RGBA picture at rgba.
void kestal_js_present(const uint8_t *rgba, int width, int height);
// Suspends the engine until the page's next 60 Hz display frame.
void kestal_js_wait_vblank();
// Suspends the engine just long enough for the browser to run its events.
void kestal_js_yield();
// Suspends the engine for ms milliseconds.
void kestal_js_sleep(int ms);
// Steps run so far, and the frame hash lines ("<step> <hash>\n" each) and
// trace lines since the last report.
void kestal_js_report(double steps, const char *hashes, int hashLength, const char *trace, int traceLength);
// The run has ended; started is 0 when the game could not start, with the
// reason in message (empty when the engine said none).
void kestal_js_finished(int started, const char *message);

// Saved states. The state keys since the last call: bit 0 the quick save
// (F6) pressed, bit 1 the quick load (F7) pressed, bit 2 the rewind key
// (Backspace) held.
int kestal_js_state_keys();
// Shows text over the picture for a few seconds, or until the next call when
// lasting is 1 (empty: takes it away).
void kestal_js_state_message(const char *text, int lasting);
// The quick slot was written: the page keeps it in the browser's storage.
void kestal_js_store_state();
// Mutes (1) or unmutes (0) all sound, for the rewind.
void kestal_js_mute(int on);
// zlib's format (RFC 1950) by the browser's CompressionStream("deflate")
// or DecompressionStream: size bytes at src into dest; the bytes written,
// or -1 when they would be more than capacity or the stream is damaged,
// cut short or followed by other bytes. Suspends the engine until done.
int kestal_js_zlib(int inflate, const void *src, int size, void *dest, int capacity);

// The mixer (WebAudio.cpp). Handles are the page's numbers, 0 for none.
int kestal_js_audio_open(int frequency, int channels);
void kestal_js_audio_close();
int kestal_js_chunk_load(const uint8_t *data, int length);
void kestal_js_chunk_free(int chunk);
int kestal_js_channels(int count);
int kestal_js_channel_play(int channel, int chunk, int loops, int ticks);
int kestal_js_channel_halt(int channel);
int kestal_js_channel_playing(int channel);
int kestal_js_channel_volume(int channel, int volume);
int kestal_js_channel_panning(int channel, int left, int right);
int kestal_js_music_load(const uint8_t *data, int length);
void kestal_js_music_free(int music);
int kestal_js_music_play(int music, int loops);
// Stops the music; 1 when some was playing.
int kestal_js_music_halt();
void kestal_js_music_pause();
void kestal_js_music_resume();
int kestal_js_music_volume(int volume);
// Moves the playing music to ms milliseconds into its track; 0 when it cannot.
int kestal_js_music_seek(double ms);
}

#endif
