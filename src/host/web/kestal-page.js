// The page around the Kestal engine: reads the URL's parameters, fetches the
// data pack (and a replay), starts the engine (kestal.js) and gives it a
// screen, buttons, a mixer and a place to keep its settings.
//
// URL parameters: pack=URL (default: Data.bin beside the page), input=URL
// (replay file), frames=N, uncapped=1, hash=1, trace=1, record=1, and for
// saved states as kestal takes them: save-state=N (repeatable; the file is
// then kestal.stateFile(N)), load-state=URL, rewind=N:K (repeatable),
// rewind-seconds=S. While it runs, window.kestal holds steps, hashes and
// done; error once the game could not start, trace (the lines kestal --trace
// writes) with trace=1, and with record=1 record (the logical buttons each
// step saw, bit i for buttonNames[i]).
//
// The picture fills the window (sharply scaled, or by whole factors when
// smooth scaling is off); the player's options (kestal-options.js) and the
// touch controls (kestal-touch.js) are set up here with what they change.

'use strict';

(function () {
  const FRAME_MS = 1000 / 60;
  const params = new URLSearchParams(window.location.search);
  const kestal = { steps: 0, hashes: [], done: false, error: null };
  window.kestal = kestal;

  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d', { alpha: false });
  // The engine's picture at its own size, drawn enlarged into the canvas.
  const frame = document.createElement('canvas');
  frame.width = 400;
  frame.height = 240;
  const frame2d = frame.getContext('2d', { alpha: false });
  const messageBox = document.getElementById('message');
  const musicSlider = document.getElementById('music-volume');
  const effectsSlider = document.getElementById('effects-volume');
  let engine = null; // the module, once it runs

  // ---- messages ----

  function say(text, kind) {
    messageBox.textContent = text;
    messageBox.className = kind || '';
    messageBox.hidden = !text;
  }

  function fail(text) {
    kestal.error = text;
    say(text, 'error');
    console.error('kestal: ' + text);
  }

  // ---- the picture: filling the window sharply, or by whole factors ----

  const SMOOTH_KEY = 'kestal-smooth-scaling';
  let smooth = localStorage.getItem(SMOOTH_KEY) !== 'false';

  // Smooth: the largest size of the picture's shape, reached by whole
  // pixels (the canvas holds the picture enlarged by the largest whole
  // factor that fits, nearest neighbour) and then by the browser's smooth
  // scaling over the last fraction only. Otherwise the largest whole factor.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = window.innerWidth * ratio, height = window.innerHeight * ratio;
    const whole = Math.floor(Math.min(width / frame.width, height / frame.height));
    let w = frame.width * Math.max(1, whole), h = frame.height * Math.max(1, whole);
    if (smooth || whole < 1) {
      if (width * frame.height <= height * frame.width) {
        w = width;
        h = Math.round((width * frame.height) / frame.width);
      } else {
        h = height;
        w = Math.round((height * frame.width) / frame.height);
      }
    }
    const factor = Math.max(1, whole);
    if (canvas.width !== frame.width * factor || canvas.height !== frame.height * factor) {
      canvas.width = frame.width * factor;
      canvas.height = frame.height * factor;
      drawFrame();
    }
    canvas.style.width = w / ratio + 'px';
    canvas.style.height = h / ratio + 'px';
    canvas.classList.toggle('smooth', w !== canvas.width);
  }
  window.addEventListener('resize', fit);
  fit();

  function drawFrame() {
    context2d.imageSmoothingEnabled = false;
    context2d.drawImage(frame, 0, 0, canvas.width, canvas.height);
  }

  let firstFrame = true;
  function present(pixels, width, height) {
    if (frame.width !== width || frame.height !== height) {
      frame.width = width;
      frame.height = height;
      fit();
    }
    frame2d.putImageData(new ImageData(pixels, width, height), 0, 0);
    drawFrame();
    if (firstFrame) {
      firstFrame = false;
      performance.mark('kestal-first-frame');
    }
  }

  // ---- full screen: the button, F11 and Alt+Enter ----

  function isFullScreen() { return !!document.fullscreenElement; }
  function setFullScreen(on) {
    if (on === isFullScreen()) return;
    const done = on ? document.documentElement.requestFullscreen && document.documentElement.requestFullscreen()
      : document.exitFullscreen && document.exitFullscreen();
    if (done && done.catch) done.catch((error) => console.warn('kestal: full screen: ' + error.message));
  }
  document.getElementById('fullscreen-button').addEventListener('click', () => setFullScreen(!isFullScreen()));

  // ---- buttons: keyboard as on the desktop, and gamepads ----

  // Each logical button's key (a KeyboardEvent code) and standard-mapping
  // gamepad button: the three lower face buttons are A, B, C as a
  // controller's buttons 0, 1, 2 are on the desktop; then START and the
  // d-pad. The options change them; the browser keeps them per game.
  const DEFAULT_KEYS = { UP: 'ArrowUp', DOWN: 'ArrowDown', LEFT: 'ArrowLeft', RIGHT: 'ArrowRight', A: 'KeyZ', B: 'KeyX',
    C: 'KeyC', START: 'Enter' };
  const DEFAULT_PAD = { A: 0, B: 1, C: 2, START: 9, UP: 12, DOWN: 13, LEFT: 14, RIGHT: 15 };
  // The gamepad's Back (select) opens the options.
  const PAD_OPTIONS = 8;
  const STICK_DEAD_ZONE = 0.5;
  const bindings = { keys: { ...DEFAULT_KEYS }, pad: { ...DEFAULT_PAD } };
  let bindingsKey = null; // where the browser keeps this game's bindings
  let KEYS = {};
  let PAD_BUTTONS = {};
  function mapBindings() {
    KEYS = {};
    PAD_BUTTONS = {};
    for (const [name, code] of Object.entries(bindings.keys)) KEYS[code] = name;
    // The keypad's Enter is START as well, unless it was given to another.
    if (!KEYS.NumpadEnter) KEYS.NumpadEnter = 'START';
    for (const [name, index] of Object.entries(bindings.pad)) PAD_BUTTONS[index] = name;
  }
  mapBindings();
  function loadBindings(key) {
    bindingsKey = 'kestal-bindings-' + key;
    try {
      const kept = JSON.parse(localStorage.getItem(bindingsKey) || 'null');
      if (kept && kept.keys && kept.pad) {
        for (const name of Object.keys(DEFAULT_KEYS)) {
          if (typeof kept.keys[name] === 'string') bindings.keys[name] = kept.keys[name];
          if (Number.isInteger(kept.pad[name])) bindings.pad[name] = kept.pad[name];
        }
      }
    } catch (error) {
      console.warn('kestal: the kept bindings could not be read');
    }
    mapBindings();
  }
  function saveBindings() {
    mapBindings();
    keysHeld = 0;
    if (bindingsKey) {
      try {
        localStorage.setItem(bindingsKey, JSON.stringify(bindings));
      } catch (error) {
        console.warn('kestal: the bindings could not be kept');
      }
    }
  }
  let buttonBit = {}; // logical button name -> bit, from the engine's own list
  let keysHeld = 0;
  let keysLatched = 0; // pressed since the engine last looked

  function learnButtons(module) {
    buttonBit = {};
    for (let i = 0; ; ++i) {
      const name = module._kestal_button_name(i);
      if (!name) break;
      buttonBit[module.UTF8ToString(name)] = 1 << i;
    }
  }

  function keyBit(event) {
    const name = KEYS[event.code];
    return name ? buttonBit[name] || 0 : 0;
  }

  // The saved-state keys, as on the desktop: F6 saves to the quick slot, F7
  // loads it, Backspace held rewinds. Presses wait for the engine's look.
  const STATE_SAVE = 1, STATE_LOAD = 2, STATE_REWIND = 4;
  let stateKeysLatched = 0;
  let rewindHeld = false;

  function stateKey(event, down) {
    if (event.code === 'Backspace') {
      rewindHeld = down;
    } else if (event.code === 'F6' || event.code === 'F7') {
      if (down && !event.repeat) stateKeysLatched |= event.code === 'F6' ? STATE_SAVE : STATE_LOAD;
    } else {
      return false;
    }
    event.preventDefault(); // the browser's own meanings of these keys
    return true;
  }

  function stateKeys() {
    const bits = stateKeysLatched | (rewindHeld ? STATE_REWIND : 0);
    stateKeysLatched = 0;
    return bits;
  }

  window.addEventListener('keydown', (event) => {
    audio.unlock();
    if ((event.code === 'Enter' && event.altKey) || event.code === 'F11') {
      event.preventDefault();
      if (!event.repeat) setFullScreen(!isFullScreen());
      return;
    }
    if (options.handleKey(event)) {
      keysHeld = 0;
      return;
    }
    // A key the player bound to a button is that button.
    if (!keyBit(event) && stateKey(event, true)) return;
    const bit = keyBit(event);
    if (!bit) return;
    event.preventDefault(); // arrows would scroll, Enter would click
    keysHeld |= bit;
    keysLatched |= bit;
  });
  window.addEventListener('keyup', (event) => {
    // Letting go of the rewind key ends the rewind, whoever takes the key.
    if (event.code === 'Backspace') rewindHeld = false;
    if (!keyBit(event) && stateKey(event, false)) return;
    const bit = keyBit(event);
    if (!bit) return;
    event.preventDefault();
    keysHeld &= ~bit;
  });
  // Keys let go while the page had no focus send no key-up.
  window.addEventListener('blur', () => { keysHeld = 0; rewindHeld = false; });
  window.addEventListener('pointerdown', () => audio.unlock());
  window.addEventListener('touchstart', () => audio.unlock(), { passive: true });

  // The buttons pressed on every gamepad, by standard-mapping index.
  function padPressed() {
    const pressed = new Set();
    if (!navigator.getGamepads) return pressed;
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected) continue;
      pad.buttons.forEach((button, index) => { if (button && button.pressed) pressed.add(index); });
      if (pad.axes.length >= 2) {
        if (pad.axes[1] < -STICK_DEAD_ZONE) pressed.add(DEFAULT_PAD.UP);
        if (pad.axes[1] > STICK_DEAD_ZONE) pressed.add(DEFAULT_PAD.DOWN);
        if (pad.axes[0] < -STICK_DEAD_ZONE) pressed.add(DEFAULT_PAD.LEFT);
        if (pad.axes[0] > STICK_DEAD_ZONE) pressed.add(DEFAULT_PAD.RIGHT);
      }
    }
    return pressed;
  }

  let padOptionsBefore = false;
  function gamepadBits() {
    if (!navigator.getGamepads) return 0;
    let bits = 0;
    const pressed = padPressed();
    const optionsPressed = pressed.has(PAD_OPTIONS) && PAD_BUTTONS[PAD_OPTIONS] === undefined;
    if (optionsPressed && !padOptionsBefore) options.open();
    padOptionsBefore = optionsPressed;
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected) continue;
      for (const index in PAD_BUTTONS) {
        const button = pad.buttons[index];
        if (button && button.pressed) bits |= buttonBit[PAD_BUTTONS[index]] || 0;
      }
      if (pad.axes.length >= 2) {
        if (pad.axes[0] < -STICK_DEAD_ZONE) bits |= buttonBit.LEFT;
        if (pad.axes[0] > STICK_DEAD_ZONE) bits |= buttonBit.RIGHT;
        if (pad.axes[1] < -STICK_DEAD_ZONE) bits |= buttonBit.UP;
        if (pad.axes[1] > STICK_DEAD_ZONE) bits |= buttonBit.DOWN;
      }
    }
    return bits;
  }

  function buttons() {
    const bits = keysHeld | keysLatched | gamepadBits() | touch.bits();
    keysLatched = 0;
    if (kestal.record) kestal.record.push(bits);
    return bits;
  }

  // ---- standing still: the options open, the tab hidden ----

  const pauseReasons = new Set();
  let soundWhilePaused = false;
  function setPaused(reason, on) {
    if (on) pauseReasons.add(reason);
    else pauseReasons.delete(reason);
    const paused = pauseReasons.size > 0;
    if (engine) engine._kestal_set_paused(paused ? 1 : 0);
    audio.hold(paused && !soundWhilePaused);
    if (paused) keysHeld = 0;
  }
  // Uncapped runs (tests, benchmarks) go on whatever the tab does.
  document.addEventListener('visibilitychange', () => {
    if (params.get('uncapped') !== '1') setPaused('hidden', document.hidden);
  });

  // ---- the mixer: Web Audio, silent until the first key press or click ----

  // Nothing can sound before the player's first key press or click, so
  // nothing is decoded before it either: effects keep their bytes and music
  // its bytes until the unlock, when the output is made, every effect is
  // decoded and the music waiting since then starts. A page nobody touches
  // (a replay, a test, a benchmark) spends nothing on sound; an effect asked
  // for while its decoding still runs starts when it ends.

  const audio = {
    opened: false,
    context: null, // the browser's audio output, made at the unlock
    unlocked: false,
    nextId: 1,
    chunks: new Map(), // id -> { bytes (until decoded), decoded (a promise, from the unlock), buffer (once decoded) }
    channelList: [], // { volume, left, right, nodes (once there is an output), source, waiting, chunk }
    tracks: new Map(), // id -> { bytes, startAt, element and url (made once it may sound) }
    current: null, // { id, loopsLeft } of the music playing or waiting for the unlock
    paused: false,
    muted: false, // while the rewind runs
    musicLevel: 128,

    outputClass() { return window.AudioContext || window.webkitAudioContext; },

    // The output itself is only made at the unlock: opening it costs a
    // noticeable part of the page's start.
    open() {
      if (!this.outputClass()) return false;
      this.opened = true;
      if (this.unlocked) this.makeOutput();
      return true;
    },

    makeOutput() {
      if (this.context || !this.opened) return;
      try {
        this.context = new (this.outputClass())();
      } catch (error) {
        console.warn('kestal: no sound output: ' + error.message);
        return;
      }
      this.channelList.forEach((slot) => this.connect(slot));
      this.chunks.forEach((chunk) => this.decode(chunk));
    },

    close() {
      this.halt(-1);
      this.musicHalt();
      if (this.context) this.context.close();
      this.context = null;
      this.opened = false;
    },

    // Browsers let a page make sound only after the player has done
    // something; music asked for before that starts now.
    unlock() {
      if (this.unlocked) return;
      this.unlocked = true;
      this.makeOutput();
      if (this.context && !this.held) this.context.resume();
      const track = this.current && this.tracks.get(this.current.id);
      if (track && !this.paused && !this.held) this.element(track).play().catch(() => {});
      if (messageBox.className === 'hint') say('');
    },

    chunkLoad(bytes) {
      if (!this.opened) return 0;
      const id = this.nextId++;
      const chunk = { bytes, decoded: null, buffer: null };
      this.chunks.set(id, chunk);
      this.decode(chunk);
      return id;
    },

    decode(chunk) {
      if (!this.context || chunk.decoded) return;
      const bytes = chunk.bytes;
      chunk.bytes = null;
      chunk.decoded = this.context.decodeAudioData(bytes.buffer).then(
        (buffer) => { chunk.buffer = buffer; },
        () => console.warn('kestal: a sound effect could not be decoded'));
    },

    chunkFree(id) {
      this.channelList.forEach((channel, index) => { if (channel.chunk === id) this.halt(index); });
      this.chunks.delete(id);
    },

    channels(count) {
      if (!this.opened) return 0;
      while (this.channelList.length < count) {
        const slot = { volume: 128, left: 255, right: 255, nodes: null, source: null, chunk: 0 };
        this.channelList.push(slot);
        this.connect(slot);
      }
      return this.channelList.length;
    },

    // A channel's way to the output: mono effects are spread to both sides
    // first so that each side's level can be set apart (the mixer's
    // panning), then the channel's volume.
    connect(slot) {
      const ctx = this.context;
      if (!ctx || slot.nodes) return;
      const input = ctx.createGain();
      input.channelCount = 2;
      input.channelCountMode = 'explicit';
      input.channelInterpretation = 'speakers';
      const splitter = ctx.createChannelSplitter(2);
      const left = ctx.createGain();
      const right = ctx.createGain();
      const merger = ctx.createChannelMerger(2);
      const level = ctx.createGain();
      input.connect(splitter);
      splitter.connect(left, 0);
      splitter.connect(right, 1);
      left.connect(merger, 0, 0);
      right.connect(merger, 0, 1);
      merger.connect(level);
      level.connect(ctx.destination);
      slot.nodes = { input, left, right, level };
      this.applyLevels(slot);
    },

    applyLevels(slot) {
      if (!slot.nodes) return;
      slot.nodes.level.gain.value = slot.volume / 128;
      slot.nodes.left.gain.value = slot.left / 255;
      slot.nodes.right.gain.value = slot.right / 255;
    },

    play(channel, id, loops, ticks) {
      if (channel < 0) channel = this.channelList.findIndex((c) => !c.source && !c.waiting);
      const slot = this.channelList[channel];
      const chunk = this.chunks.get(id);
      if (!slot || !chunk) return -1;
      this.halt(channel);
      slot.chunk = id;
      // Before the unlock the effect is dropped; while it is still being
      // decoded it waits, unless the channel is halted or given another.
      if (!this.unlocked || !slot.nodes || !chunk.decoded) return channel;
      if (!chunk.buffer) {
        const waiting = {};
        slot.waiting = waiting;
        chunk.decoded.then(() => {
          if (slot.waiting !== waiting) return;
          slot.waiting = null;
          if (chunk.buffer && this.chunks.get(id) === chunk) this.start(slot, chunk, loops, ticks);
        });
        return channel;
      }
      this.start(slot, chunk, loops, ticks);
      return channel;
    },

    start(slot, chunk, loops, ticks) {
      const source = this.context.createBufferSource();
      source.buffer = chunk.buffer;
      source.loop = loops !== 0;
      source.connect(slot.nodes.input);
      source.onended = () => { if (slot.source === source) slot.source = null; };
      slot.source = source;
      const now = this.context.currentTime;
      source.start(now);
      let length = loops < 0 ? Infinity : chunk.buffer.duration * (loops + 1);
      if (ticks >= 0) length = Math.min(length, ticks / 1000);
      if (length !== Infinity) source.stop(now + length);
    },

    halt(channel) {
      const list = channel < 0 ? this.channelList : [this.channelList[channel]];
      for (const slot of list) {
        if (!slot) continue;
        if (slot.source) {
          slot.source.onended = null;
          try { slot.source.stop(); } catch (error) { /* never started */ }
        }
        slot.source = null;
        slot.waiting = null;
        slot.chunk = 0;
      }
      return 0;
    },

    playing(channel) {
      if (channel < 0) return this.channelList.filter((c) => c.source || c.waiting).length;
      const slot = this.channelList[channel];
      return slot && (slot.source || slot.waiting) ? 1 : 0;
    },

    volume(channel, level) {
      const list = channel < 0 ? this.channelList : [this.channelList[channel]];
      if (!list.length || !list[0]) return 0;
      const previous = list[0].volume;
      if (level >= 0) {
        for (const slot of list) {
          slot.volume = Math.min(level, 128);
          this.applyLevels(slot);
        }
      }
      return previous;
    },

    panning(channel, left, right) {
      const slot = this.channelList[channel];
      if (!slot) return 0;
      slot.left = left;
      slot.right = right;
      this.applyLevels(slot);
      return 1;
    },

    musicLoad(bytes) {
      const id = this.nextId++;
      this.tracks.set(id, { id, bytes, startAt: 0, element: null, url: null });
      return id;
    },

    // The track's player, made the first time it may sound.
    element(track) {
      if (track.element) return track.element;
      track.url = URL.createObjectURL(new Blob([track.bytes]));
      track.bytes = null;
      const element = new Audio();
      element.preload = 'auto';
      element.src = track.url;
      element.muted = this.muted;
      element.loop = !!track.loop;
      element.volume = this.musicLevel / 128;
      element.currentTime = track.startAt;
      element.addEventListener('ended', () => this.musicEnded(track.id));
      track.element = element;
      return element;
    },

    musicFree(id) {
      const track = this.tracks.get(id);
      if (!track) return;
      if (this.current && this.current.id === id) this.current = null;
      if (track.element) {
        track.element.pause();
        track.element.removeAttribute('src');
        URL.revokeObjectURL(track.url);
      }
      this.tracks.delete(id);
    },

    musicPlay(id, loops) {
      const track = this.tracks.get(id);
      if (!track) return -1;
      this.musicHalt();
      this.current = { id, loopsLeft: loops };
      this.paused = false;
      track.loop = loops < 0;
      track.startAt = 0;
      if (track.element) {
        track.element.loop = track.loop;
        track.element.currentTime = 0;
        track.element.volume = this.musicLevel / 128;
      }
      if (this.unlocked && !this.held) this.element(track).play().catch(() => {});
      return 0;
    },

    musicEnded(id) {
      if (!this.current || this.current.id !== id) return;
      const track = this.tracks.get(id);
      if (this.current.loopsLeft > 1) {
        this.current.loopsLeft -= 1;
        track.element.currentTime = 0;
        track.element.play().catch(() => {});
        return;
      }
      this.current = null;
      if (engine) engine._kestal_music_finished();
    },

    musicHalt() {
      if (!this.current) return false;
      const track = this.tracks.get(this.current.id);
      if (track && track.element) track.element.pause();
      this.current = null;
      return true;
    },

    musicPause() {
      this.paused = true;
      const track = this.current && this.tracks.get(this.current.id);
      if (track && track.element) track.element.pause();
    },

    musicResume() {
      this.paused = false;
      const track = this.current && this.tracks.get(this.current.id);
      if (track && this.unlocked) this.element(track).play().catch(() => {});
    },

    // Everything silent while the picture runs backwards, and back after.
    mute(on) {
      this.muted = on;
      this.tracks.forEach((track) => { if (track.element) track.element.muted = on; });
      if (this.context && this.unlocked && !this.held) {
        if (on) this.context.suspend();
        else this.context.resume();
      }
    },

    musicSeek(ms) {
      const track = this.current && this.tracks.get(this.current.id);
      if (!track || !(ms >= 0)) return false;
      track.startAt = ms / 1000;
      if (!track.element) return true;
      try {
        track.element.currentTime = ms / 1000;
      } catch (error) {
        return false;
      }
      return true;
    },

    // The game standing still holds its sound too.
    held: false,
    hold(on) {
      if (on === this.held) return;
      this.held = on;
      if (this.context) {
        if (on) this.context.suspend();
        else if (this.unlocked) this.context.resume();
      }
      const track = this.current && this.tracks.get(this.current.id);
      if (track && !this.paused) {
        if (on) {
          if (track.element) track.element.pause();
        } else if (this.unlocked) {
          this.element(track).play().catch(() => {});
        }
      }
    },

    musicVolume(level) {
      const previous = this.musicLevel;
      if (level < 0) return previous;
      this.musicLevel = Math.min(level, 128);
      const track = this.current && this.tracks.get(this.current.id);
      if (track && track.element) track.element.volume = this.musicLevel / 128;
      return previous;
    },
  };

  // ---- saved states: zlib's format through the browser's own streams ----

  // Reads the whole stream; null when it would hold more than `limit` bytes
  // (a damaged state may claim any size). A damaged stream, one cut short or
  // one with bytes after its end throws.
  async function zlib(inflate, bytes, limit) {
    const Stream = inflate ? window.DecompressionStream : window.CompressionStream;
    if (!Stream) return null;
    const reader = new Blob([bytes]).stream().pipeThrough(new Stream('deflate')).getReader();
    const parts = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        return null;
      }
      parts.push(value);
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  // The saved states' messages ("State saved", why one was refused), over
  // the picture for a few seconds; never part of the frame.
  const stateMessageBox = document.getElementById('state-message');
  let stateMessageTimer = null;
  function stateMessage(text, lasting) {
    clearTimeout(stateMessageTimer);
    stateMessageBox.textContent = text;
    stateMessageBox.hidden = !text;
    kestal.stateMessage = text;
    if (text && !lasting) stateMessageTimer = setTimeout(() => { stateMessageBox.hidden = true; }, 3000);
  }

  // ---- giving the browser its turn ----

  // The engine presents at most one frame per 60 Hz display frame; on a
  // faster display some animation frames pass unused, and after a stall
  // (a hidden tab) the count starts anew instead of rushing.
  let lastVblank = null;
  function waitVblank(wakeUp) {
    const tick = (now) => {
      if (lastVblank === null || now - lastVblank > 4 * FRAME_MS) {
        lastVblank = now;
        wakeUp();
      } else if (now >= lastVblank + FRAME_MS - FRAME_MS / 4) {
        lastVblank += FRAME_MS;
        wakeUp();
      } else {
        requestAnimationFrame(tick);
      }
    };
    requestAnimationFrame(tick);
  }

  // A message to ourselves comes back as soon as the browser has run what
  // was waiting, without the clamping timers get.
  const turn = new MessageChannel();
  let afterTurn = null;
  turn.port1.onmessage = () => {
    const wakeUp = afterTurn;
    afterTurn = null;
    if (wakeUp) wakeUp();
  };
  function yieldNow(wakeUp) {
    afterTurn = wakeUp;
    turn.port2.postMessage(0);
  }

  function appendLines(list, text) {
    if (!text) return;
    for (const line of text.split('\n')) if (line) list.push(line);
  }

  function report(steps, hashes, trace) {
    kestal.steps = steps;
    appendLines(kestal.hashes, hashes);
    if (kestal.trace) appendLines(kestal.trace, trace);
  }

  // ---- settings.ini and the quick saved state, kept in IndexedDB ----

  const HOME = '/kestal/home';
  const GAME = '/kestal/game';
  const SAVED = '/kestal/saved';
  // The files of the home folder the browser keeps, by their path in it.
  const SETTINGS_FILE = 'settings.ini';
  const QUICK_STATE_FILE = 'states/quick.kstate';
  let savedFolder = null; // this game's folder under SAVED, once storage works

  // Games on one site keep their settings apart: the folder is named after
  // the page's address and its pack.
  function gameKey(packUrl) {
    const page = window.location.origin + window.location.pathname.replace(/index\.html$/, '');
    const text = page + '|' + packUrl;
    let hash = 0x811c9dc5;
    for (let i = 0; i < text.length; ++i) {
      hash ^= text.charCodeAt(i);
      hash = Math.imul(hash, 0x01000193) >>> 0;
    }
    return hash.toString(16).padStart(8, '0');
  }

  function copyFile(FS, from, to) {
    try {
      FS.writeFile(to, FS.readFile(from));
      return true;
    } catch (error) {
      return false; // not there (yet)
    }
  }

  function restoreSettings(module, key, done) {
    const FS = module.FS;
    try {
      FS.mkdir(SAVED);
      FS.mount(FS.filesystems.IDBFS, {}, SAVED);
    } catch (error) {
      console.warn('kestal: no settings storage in this browser');
      done();
      return;
    }
    FS.syncfs(true, (error) => {
      if (error) {
        console.warn('kestal: the stored settings could not be read');
      } else {
        savedFolder = SAVED + '/' + key;
        for (const folder of [savedFolder, savedFolder + '/states', HOME + '/states']) {
          try {
            FS.mkdir(folder);
          } catch (ignored) { /* there already */ }
        }
        // Nothing stored on a first visit.
        for (const file of [SETTINGS_FILE, QUICK_STATE_FILE]) copyFile(FS, savedFolder + '/' + file, HOME + '/' + file);
      }
      done();
    });
  }

  // One store at a time: a second one asked for meanwhile runs after it,
  // with the files as they are then.
  let storing = false;
  let storeAgain = false;
  function storeFile(file) {
    if (!engine || !savedFolder) return;
    if (!copyFile(engine.FS, HOME + '/' + file, savedFolder + '/' + file)) return; // the engine has written none yet
    syncStored();
  }

  function syncStored() {
    if (storing) {
      storeAgain = true;
      return;
    }
    storing = true;
    engine.FS.syncfs(false, (error) => {
      if (error) console.warn('kestal: the settings and the saved state could not be stored');
      storing = false;
      if (storeAgain) {
        storeAgain = false;
        syncStored();
      }
    });
  }

  function storeSettings() { storeFile(SETTINGS_FILE); }
  function storeState() { storeFile(QUICK_STATE_FILE); }

  function saveSettingsNow() {
    if (!engine) return;
    engine._kestal_save_settings();
    storeSettings();
  }
  document.addEventListener('visibilitychange', () => { if (document.hidden) saveSettingsNow(); });
  window.addEventListener('pagehide', saveSettingsNow);

  function onVolumeInput() {
    if (!engine) return;
    engine._kestal_set_volumes(Number(musicSlider.value), Number(effectsSlider.value));
  }
  musicSlider.addEventListener('input', onVolumeInput);
  effectsSlider.addEventListener('input', onVolumeInput);
  musicSlider.addEventListener('change', saveSettingsNow);
  effectsSlider.addEventListener('change', saveSettingsNow);

  let volumesShown = false;
  function showVolumes() {
    if (volumesShown || !engine) return;
    volumesShown = true;
    musicSlider.value = engine._kestal_volume(0);
    effectsSlider.value = engine._kestal_volume(1);
    musicSlider.disabled = effectsSlider.disabled = false;
    const title = engine.UTF8ToString(engine._kestal_title());
    if (title) document.title = title;
  }

  // ---- the options and the touch controls ----

  const options = window.kestalOptions({
    bindings,
    saveBindings,
    resetBindings() {
      Object.assign(bindings.keys, DEFAULT_KEYS);
      Object.assign(bindings.pad, DEFAULT_PAD);
      saveBindings();
    },
    padPressed,
    setPaused,
    setSound(on) {
      soundWhilePaused = on;
      audio.hold(pauseReasons.size > 0 && !on);
    },
    previewEffect() { if (engine) engine._kestal_preview_effect(); },
    isFullScreen,
    setFullScreen,
    smooth: () => smooth,
    setSmooth(on) {
      smooth = on;
      try {
        localStorage.setItem(SMOOTH_KEY, on ? 'true' : 'false');
      } catch (error) { /* not kept */ }
      fit();
    },
    quit() { if (engine) engine._kestal_quit(); },
  });

  const touch = window.kestalTouch({ buttonBit: (name) => buttonBit[name] || 0 });

  // ---- start ----

  // A page holds what it fetched in memory; past these sizes a file is
  // refused rather than left to exhaust the tab.
  const MAX_PACK_BYTES = 1024 * 1024 * 1024;
  const MAX_REPLAY_BYTES = 64 * 1024 * 1024;

  async function fetchBytes(url, what, limit) {
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      const hint = window.location.protocol === 'file:' ? ' (open the page through a web server, not as a file)' : '';
      throw new Error('Could not load ' + what + ' "' + url + '": ' + error.message + hint);
    }
    if (!response.ok) throw new Error('Could not load ' + what + ' "' + url + '": ' + response.status + ' ' + response.statusText);
    const tooLarge = () => new Error('Could not load ' + what + ' "' + url + '": larger than ' + (limit >> 20) + ' MiB');
    if (Number(response.headers.get('Content-Length')) > limit) throw tooLarge();
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (bytes.length > limit) throw tooLarge();
    return bytes;
  }

  function wholeNumber(name) {
    const text = params.get(name);
    if (text === null) return null;
    if (!/^[0-9]+$/.test(text) || Number(text) < 1) throw new Error('The URL parameter ' + name + ' must be a whole number of steps, not "' + text + '"');
    return text;
  }

  // Every value of a parameter, each as `pattern` (a description) wants.
  function allOf(name, pattern, what) {
    return params.getAll(name).map((text) => {
      if (!pattern.test(text)) throw new Error('The URL parameter ' + name + ' must be ' + what + ', not "' + text + '"');
      return text;
    });
  }

  // Where the states of save-state=N go, and where a load-state= file is put.
  const STATES_OUT = '/kestal/out';
  const STATE_IN = '/kestal/load.kstate';
  const MAX_STATE_BYTES = 17 * 1024 * 1024;
  kestal.stateFile = (step) => {
    try {
      return Array.from(engine.FS.readFile(STATES_OUT + '/state-' + step + '.kstate'));
    } catch (error) {
      return null;
    }
  };

  async function start() {
    const packUrl = params.get('pack') || 'Data.bin';
    const inputUrl = params.get('input');
    const frames = wholeNumber('frames');
    const args = ['--home', HOME, '--game', GAME];
    if (frames) args.push('--frames', frames);
    if (params.get('uncapped') === '1') args.push('--uncapped');
    if (params.get('hash') === '1') args.push('--hash');
    if (params.get('trace') === '1') {
      args.push('--trace');
      kestal.trace = [];
    }
    if (params.get('record') === '1') kestal.record = [];
    loadBindings(gameKey(packUrl));
    if (inputUrl) args.push('--input', '/kestal/input.txt', '--input-name', inputUrl);
    for (const step of allOf('save-state', /^[1-9][0-9]*$/, 'a step number')) {
      args.push('--save-state', step + ':' + STATES_OUT + '/state-' + step + '.kstate');
    }
    for (const rewind of allOf('rewind', /^[1-9][0-9]*:[1-9][0-9]*$/, 'N:K (steps)')) args.push('--rewind', rewind);
    for (const seconds of allOf('rewind-seconds', /^[0-9]+$/, 'a number of seconds')) args.push('--rewind-seconds', seconds);
    const stateUrl = params.get('load-state');
    if (stateUrl) args.push('--load-state', STATE_IN);

    say('Loading…', 'hint');
    // The game's files are fetched while the engine compiles; the engine
    // starts once both are there.
    const files = Promise.all([
      fetchBytes(packUrl, 'the game data', MAX_PACK_BYTES),
      inputUrl ? fetchBytes(inputUrl, 'the replay', MAX_REPLAY_BYTES) : Promise.resolve(null),
      stateUrl ? fetchBytes(stateUrl, 'the saved state', MAX_STATE_BYTES) : Promise.resolve(null),
    ]);
    files.catch((error) => fail(error.message || String(error)));

    const page = {
      buttons, present, waitVblank, yieldNow, audio, stateKeys, stateMessage, storeState, zlib,
      report(steps, hashes, trace) {
        report(steps, hashes, trace);
        showVolumes();
      },
      finished(started, reason) {
        storeSettings();
        if (!started) {
          fail(reason || 'The game data "' + packUrl + '" could not be read: it is not a Kestal data pack, or it is damaged.');
          return;
        }
        kestal.done = true;
        if (!frames) say('The game has ended. Reload the page to play again.', 'hint');
      },
    };

    const module = await createKestal({
      arguments: args,
      page,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      preRun: [(m) => {
        m.addRunDependency('kestal-files');
        files.then(([pack, replay, state]) => {
          m.FS.mkdirTree(HOME);
          m.FS.mkdirTree(GAME);
          m.FS.mkdirTree(STATES_OUT);
          m.FS.writeFile(HOME + '/Data.bin', pack);
          if (replay) m.FS.writeFile('/kestal/input.txt', replay);
          if (state) m.FS.writeFile(STATE_IN, state);
          restoreSettings(m, gameKey(packUrl), () => m.removeRunDependency('kestal-files'));
        }, () => { /* said on the page; the engine never starts */ });
      }],
      onRuntimeInitialized() {
        engine = this;
        learnButtons(this);
        kestal.buttonNames = Object.keys(buttonBit).sort((a, b) => buttonBit[a] - buttonBit[b]);
        if (pauseReasons.size) engine._kestal_set_paused(1);
        if (kestal.error) say(kestal.error, 'error');
        else say(audio.unlocked ? '' : 'Press a key or click for sound.', 'hint');
      },
      onAbort: (what) => fail('The engine stopped: ' + what),
    });
    engine = module;
  }

  start().catch((error) => fail(error.message || String(error)));
})();
