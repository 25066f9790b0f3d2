// On-screen controls for phones and tablets: a d-pad and A, B, C, START laid
// over the picture, shown once the page is touched and hidden again at a key
// press. Every finger counts on its own, so a held direction and a jump go
// together; a finger that slides across the d-pad changes direction.
//
// kestalTouch(page) sets them up; page.buttonBit(name) gives a logical
// button's bit. The returned bits() is what the fingers hold now, and any
// button tapped since the last call (a tap shorter than a frame counts once).

'use strict';

window.kestalTouch = function kestalTouch(page) {
  const layer = document.getElementById('touch');
  const dpad = document.getElementById('dpad');
  const fingers = new Map(); // touch identifier -> the logical buttons it holds
  let latched = 0;

  // Within this share of the d-pad's radius from its middle, no direction.
  const DEAD_ZONE = 0.22;

  // The d-pad's directions for a point: eight sectors, the diagonals holding
  // two directions.
  function dpadBits(x, y) {
    const box = dpad.getBoundingClientRect();
    const dx = x - (box.left + box.width / 2), dy = y - (box.top + box.height / 2);
    const radius = box.width / 2;
    if (Math.hypot(dx, dy) < radius * DEAD_ZONE) return 0;
    const sector = Math.round(Math.atan2(dy, dx) / (Math.PI / 4)); // -4 .. 4, 0 = right, 2 = down
    const names = {
      0: ['RIGHT'], 1: ['RIGHT', 'DOWN'], 2: ['DOWN'], 3: ['DOWN', 'LEFT'], 4: ['LEFT'], '-4': ['LEFT'],
      '-3': ['LEFT', 'UP'], '-2': ['UP'], '-1': ['UP', 'RIGHT'],
    }[sector];
    return names.reduce((bits, name) => bits | page.buttonBit(name), 0);
  }

  function bitsAt(x, y) {
    const element = document.elementFromPoint(x, y);
    if (!element || !layer.contains(element)) return 0;
    if (element === dpad || dpad.contains(element)) return dpadBits(x, y);
    const name = element.dataset && element.dataset.button;
    return name ? page.buttonBit(name) : 0;
  }

  function showHeld() {
    let held = 0;
    for (const bits of fingers.values()) held |= bits;
    for (const control of layer.querySelectorAll('[data-button]')) {
      control.classList.toggle('held', (held & page.buttonBit(control.dataset.button)) !== 0);
    }
    const directions = ['UP', 'DOWN', 'LEFT', 'RIGHT'].reduce((bits, name) => bits | page.buttonBit(name), 0);
    dpad.classList.toggle('held', (held & directions) !== 0);
  }

  function track(event) {
    layer.hidden = false;
    let onControls = false;
    for (const touch of event.changedTouches) {
      const bits = bitsAt(touch.clientX, touch.clientY);
      const before = fingers.get(touch.identifier) || 0;
      if (event.type === 'touchstart' && bits) onControls = true;
      if (bits || fingers.has(touch.identifier)) {
        fingers.set(touch.identifier, bits);
        latched |= bits & ~before;
      }
    }
    showHeld();
    // Controls neither scroll nor zoom the page, nor turn into clicks.
    if (onControls || fingers.size) event.preventDefault();
  }

  function release(event) {
    for (const touch of event.changedTouches) fingers.delete(touch.identifier);
    showHeld();
  }

  const options = { passive: false };
  window.addEventListener('touchstart', track, options);
  window.addEventListener('touchmove', track, options);
  window.addEventListener('touchend', release, options);
  window.addEventListener('touchcancel', release, options);
  // Back to the keyboard: the controls make way for the picture.
  window.addEventListener('keydown', () => {
    if (layer.hidden) return;
    layer.hidden = true;
    fingers.clear();
    showHeld();
  });
  // Fingers lifted while the page had no focus send no touchend.
  window.addEventListener('blur', () => { fingers.clear(); showHeld(); });

  return {
    bits() {
      let held = latched;
      for (const bits of fingers.values()) held |= bits;
      latched = 0;
      return held;
    },
  };
};
