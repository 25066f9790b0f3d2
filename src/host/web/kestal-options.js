// The player's options on the web page, as on the desktop: Escape (or a
// gamepad's Back) stands the game still and opens them over the picture:
// Resume; Controls (each button's key and gamepad button, changed by
// pressing the new one, swapping with a button that had it; Reset to
// defaults); Display (full screen, smooth scaling); Sound (music and effect
// volumes, heard while changed); Quit, which asks again. Keys and gamepads
// both move through them; every change applies at once, and the browser
// keeps it (the bindings in its local storage, the volumes in settings.ini).
//
// kestalOptions(page) sets them up over the dialog in index.html; `page`
// gives what they change (see kestal-page.js).

'use strict';

window.kestalOptions = function kestalOptions(page) {
  const dialog = document.getElementById('options');
  const screens = {};
  for (const section of dialog.querySelectorAll('section')) screens[section.dataset.screen] = section;
  const bindingList = document.getElementById('bindings');
  const fullScreenBox = document.getElementById('fullscreen-option');
  const smoothBox = document.getElementById('smooth-option');
  const effectsSlider = document.getElementById('effects-volume');
  const NAMES = ['UP', 'DOWN', 'LEFT', 'RIGHT', 'A', 'B', 'C', 'START'];
  const LABELS = { UP: 'Up', DOWN: 'Down', LEFT: 'Left', RIGHT: 'Right', A: 'A', B: 'B', C: 'C', START: 'Start' };
  // Standard-mapping gamepad buttons the menu itself answers to.
  const PAD = { accept: 0, back: 1, select: 8, start: 9, up: 12, down: 13, left: 14, right: 15 };
  let current = 'main';
  let waiting = null; // the logical button waiting for its new key or pad button
  let padBefore = new Set();
  let polling = false;

  function focusables() {
    return [...screens[current].querySelectorAll('button, input')].filter((e) => !e.disabled || e.type === 'range');
  }

  function focusAt(index) {
    const list = focusables();
    if (!list.length) return;
    list[(index + list.length) % list.length].focus();
  }

  function focusMove(step) {
    const list = focusables();
    focusAt(list.indexOf(document.activeElement) + step);
  }

  function keyLabel(code) {
    if (!code) return '-';
    return code.replace(/^Key/, '').replace(/^Digit/, '').replace(/^Arrow/, '');
  }

  function showBindings() {
    bindingList.textContent = '';
    for (const name of NAMES) {
      const row = document.createElement('button');
      row.type = 'button';
      row.dataset.bind = name;
      const label = document.createElement('span');
      label.textContent = LABELS[name];
      const value = document.createElement('span');
      value.className = 'value';
      value.textContent = waiting === name ? 'press a key or button…'
        : keyLabel(page.bindings.keys[name]) + '  /  pad ' + (page.bindings.pad[name] ?? '-');
      row.append(label, value);
      bindingList.append(row);
    }
  }

  function show(screen, focusIndex) {
    current = screen;
    for (const [name, section] of Object.entries(screens)) section.hidden = name !== screen;
    if (screen === 'controls') showBindings();
    if (screen === 'display') {
      fullScreenBox.checked = page.isFullScreen();
      smoothBox.checked = page.smooth();
    }
    page.setSound(screen === 'sound');
    focusAt(focusIndex || 0);
  }

  function open() {
    if (!dialog.hidden) return;
    dialog.hidden = false;
    waiting = null;
    page.setPaused('options', true);
    padBefore = page.padPressed();
    show('main', 0);
    if (!polling) {
      polling = true;
      requestAnimationFrame(pollPad);
    }
  }

  function close() {
    if (dialog.hidden) return;
    dialog.hidden = true;
    waiting = null;
    page.setSound(false);
    page.setPaused('options', false);
    if (document.activeElement && dialog.contains(document.activeElement)) document.activeElement.blur();
  }

  // Back one screen; from the first, back to the game.
  function back() {
    if (waiting) {
      waiting = null;
      showBindings();
      return;
    }
    if (current === 'main') {
      close();
      return;
    }
    const from = current;
    show('main', ['resume', 'controls', 'display', 'sound', 'quit'].indexOf(from));
  }

  // Gives `name` the key (or pad button); the button that had it gets
  // `name`'s old one.
  function bind(kind, value) {
    const name = waiting;
    waiting = null;
    const map = page.bindings[kind];
    for (const other of NAMES) if (other !== name && map[other] === value) map[other] = map[name];
    map[name] = value;
    page.saveBindings();
    showBindings();
    focusAt(NAMES.indexOf(name));
  }

  dialog.addEventListener('click', (event) => {
    const target = event.target.closest('button');
    if (!target) return;
    if (target.dataset.bind) {
      waiting = target.dataset.bind;
      showBindings();
      focusAt(NAMES.indexOf(waiting));
      return;
    }
    const go = target.dataset.go;
    if (go === 'resume') close();
    else if (go === 'back') back();
    else if (go === 'quit') show('quit', 1);
    else if (go) show(go, 0);
    if (target.dataset.action === 'reset') {
      page.resetBindings();
      showBindings();
    }
    if (target.dataset.action === 'quit') {
      close();
      page.quit();
    }
  });
  fullScreenBox.addEventListener('change', () => page.setFullScreen(fullScreenBox.checked));
  smoothBox.addEventListener('change', () => page.setSmooth(smoothBox.checked));
  document.addEventListener('fullscreenchange', () => { fullScreenBox.checked = page.isFullScreen(); });
  document.getElementById('options-button').addEventListener('click', () => (dialog.hidden ? open() : close()));

  // The page's keys while the options are open (true: taken).
  function handleKey(event) {
    if (dialog.hidden) {
      if (event.code !== 'Escape' || event.repeat) return false;
      event.preventDefault();
      open();
      return true;
    }
    if (waiting) {
      event.preventDefault();
      if (event.repeat) return true;
      if (event.code === 'Escape') back();
      else if (!/^F\d+$/.test(event.code)) bind('keys', event.code);
      return true;
    }
    const onSlider = document.activeElement && document.activeElement.type === 'range';
    switch (event.code) {
      case 'Escape': case 'Backspace': event.preventDefault(); if (!event.repeat) back(); return true;
      case 'ArrowUp': event.preventDefault(); focusMove(-1); return true;
      case 'ArrowDown': event.preventDefault(); focusMove(1); return true;
      case 'ArrowLeft': case 'ArrowRight':
        if (!onSlider) event.preventDefault();
        return true;
      case 'Enter': case 'NumpadEnter': case 'Space':
        if (document.activeElement && document.activeElement.type === 'checkbox') {
          event.preventDefault();
          if (!event.repeat) document.activeElement.click();
        }
        return true;
      default: return true;
    }
  }

  function stepSlider(slider, step) {
    slider.value = Math.max(0, Math.min(100, Number(slider.value) + step * 10));
    slider.dispatchEvent(new Event('input'));
    slider.dispatchEvent(new Event('change'));
  }

  // Gamepads move through the open options on each display frame.
  function pollPad() {
    if (dialog.hidden) {
      polling = false;
      return;
    }
    const now = page.padPressed();
    const pressed = (index) => now.has(index) && !padBefore.has(index);
    if (waiting) {
      const fresh = [...now].filter((index) => !padBefore.has(index));
      if (fresh.includes(PAD.select)) back();
      else if (fresh.length) bind('pad', fresh[0]);
    } else {
      const focused = document.activeElement;
      if (pressed(PAD.up)) focusMove(-1);
      if (pressed(PAD.down)) focusMove(1);
      if (focused && focused.type === 'range') {
        if (pressed(PAD.left)) stepSlider(focused, -1);
        if (pressed(PAD.right)) stepSlider(focused, 1);
      }
      if (pressed(PAD.accept) || pressed(PAD.start)) {
        if (focused && dialog.contains(focused) && focused.type !== 'range') focused.click();
      }
      if (pressed(PAD.back) || pressed(PAD.select)) back();
    }
    padBefore = now;
    requestAnimationFrame(pollPad);
  }

  // The music plays while the Sound screen is open; a changed effects
  // volume plays an effect at it.
  effectsSlider.addEventListener('change', () => { if (!dialog.hidden) page.previewEffect(); });

  return { open, close, isOpen: () => !dialog.hidden, handleKey };
};
