// The web host's calls into the page, as an emscripten JS library: each one
// hands over to the page object the page passes in as Module.page
// (kestal-page.js), so that all page logic lives in one place.

mergeInto(LibraryManager.library, {
  kestal_js_buttons: function () { return Module['page'].buttons(); },
  kestal_js_present: function (rgba, width, height) {
    Module['page'].present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
  },
  kestal_js_wait_vblank__deps: ['$Asyncify'],
  kestal_js_wait_vblank: function () {
    return Asyncify.handleSleep(function (wakeUp) { Module['page'].waitVblank(wakeUp); });
  },
  kestal_js_yield__deps: ['$Asyncify'],
  kestal_js_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) { Module['page'].yieldNow(wakeUp); });
  },
  kestal_js_sleep__deps: ['$Asyncify'],
  kestal_js_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) { setTimeout(wakeUp, ms); });
  },
  kestal_js_report: function (steps, hashes, hashLength, trace, traceLength) {
    Module['page'].report(steps, hashLength > 0 ? UTF8ToString(hashes, hashLength) : '',
                          traceLength > 0 ? UTF8ToString(trace, traceLength) : '');
  },
  kestal_js_finished: function (started, message) {
    Module['page'].finished(started !== 0, UTF8ToString(message));
  },

  // Saved states: the keys, the message over the picture, keeping the quick
  // slot, and zlib's format through the browser's own streams (the engine
  // waits for them; HEAPU8 is looked up again after the wait, as memory may
  // have grown meanwhile).
  kestal_js_state_keys: function () { return Module['page'].stateKeys(); },
  kestal_js_state_message: function (text, lasting) { Module['page'].stateMessage(UTF8ToString(text), lasting !== 0); },
  kestal_js_store_state: function () { Module['page'].storeState(); },
  kestal_js_mute: function (on) { Module['page'].audio.mute(on !== 0); },
  kestal_js_zlib__deps: ['$Asyncify'],
  kestal_js_zlib: function (inflate, src, size, dest, capacity) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].zlib(inflate !== 0, HEAPU8.slice(src, src + size), capacity).then(function (out) {
        if (!out || out.length > capacity) {
          wakeUp(-1);
          return;
        }
        HEAPU8.set(out, dest);
        wakeUp(out.length);
      }, function () { wakeUp(-1); });
    });
  },

  kestal_js_audio_open: function (frequency, channels) { return Module['page'].audio.open(frequency, channels) ? 1 : 0; },
  kestal_js_audio_close: function () { Module['page'].audio.close(); },
  kestal_js_chunk_load: function (data, length) { return Module['page'].audio.chunkLoad(HEAPU8.slice(data, data + length)); },
  kestal_js_chunk_free: function (chunk) { Module['page'].audio.chunkFree(chunk); },
  kestal_js_channels: function (count) { return Module['page'].audio.channels(count); },
  kestal_js_channel_play: function (channel, chunk, loops, ticks) { return Module['page'].audio.play(channel, chunk, loops, ticks); },
  kestal_js_channel_halt: function (channel) { return Module['page'].audio.halt(channel); },
  kestal_js_channel_playing: function (channel) { return Module['page'].audio.playing(channel); },
  kestal_js_channel_volume: function (channel, volume) { return Module['page'].audio.volume(channel, volume); },
  kestal_js_channel_panning: function (channel, left, right) { return Module['page'].audio.panning(channel, left, right); },
  kestal_js_music_load: function (data, length) { return Module['page'].audio.musicLoad(HEAPU8.slice(data, data + length)); },
  kestal_js_music_free: function (music) { Module['page'].audio.musicFree(music); },
  kestal_js_music_play: function (music, loops) { return Module['page'].audio.musicPlay(music, loops); },
  kestal_js_music_halt: function () { return Module['page'].audio.musicHalt() ? 1 : 0; },
  kestal_js_music_pause: function () { Module['page'].audio.musicPause(); },
  kestal_js_music_resume: function () { Module['page'].audio.musicResume(); },
  kestal_js_music_volume: function (volume) { return Module['page'].audio.musicVolume(volume); },
  kestal_js_music_seek: function (ms) { return Module['page'].audio.musicSeek(ms) ? 1 : 0; },
});
