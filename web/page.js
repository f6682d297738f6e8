// The page around the editor: the canvas, keys, the beep, the file panel and the browser's storage.
// The editor (boxshape.js, built from the same sources as the window) calls BoxshapePage from
// platform/web_platform.cpp.
'use strict';

// Emscripten's settings for boxshape.js, which reads this global when it loads.
var Module = {
  onAbort: (reason) => BoxshapePage.ended(`stopped: ${reason}`),
  onRuntimeInitialized: () => BoxshapePage.readEditorNumbers(),
};

var BoxshapePage = (() => {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const Folder = '/drawings';  // the editor's working folder: the user's files and examples/
  const Store = '/store';      // the copy in the browser's storage (IndexedDB)
  let image = null;
  let backdrop = null;         // the backdrop picture, an ImageBitmap, or null
  let live = null;             // the live attractor: { pixels: ImageData, x, y: where it lies in the layer }
  let livePicture = null;      // the live attractor as a canvas, to lighten a backdrop with
  let layerPixels = null;      // the layer's size in the device's pixels, until the canvas is resized
  let seeThrough = false;      // the drawing area's dark pixels on the canvas let the layer through
  let geometry = null;         // the world window and drawing area, as the editor last said
  // What the editor and the page share, read from the module once it has loaded: the backdrop's
  // faintness and its largest side.
  let shared = null;
  let sharedRead;
  const sharedReady = new Promise((resolve) => { sharedRead = resolve; });
  let wake = null;             // ends the editor's wait for a key
  let wakeTimer = 0;
  let running = false;
  let storageOpen = false;
  let syncing = Promise.resolve();
  let heardKey = false;        // browsers let a page sound only after the user has acted on it
  let audio = null;
  let beepEnd = 0;
  const turn = new MessageChannel();
  const turnWaiters = [];
  turn.port1.onmessage = () => turnWaiters.shift()();

  // KeyboardEvent.code as the USB HID usage number that the key table of the editor works on.
  const NamedPositions = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46, BracketLeft: 47,
    BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53, Comma: 54, Period: 55, Slash: 56,
    ScrollLock: 71, Pause: 72, Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77, PageDown: 78,
    ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumpadDivide: 84, NumpadMultiply: 85,
    NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, Numpad0: 98, NumpadDecimal: 99, IntlBackslash: 100,
  };
  // The browser keeps these: full screen, developer tools. F5 is the editor's mirror copy.
  const BrowserKeys = new Set(['F11', 'F12']);

  function keyPosition(code) {
    let match;
    if ((match = /^Key([A-Z])$/.exec(code))) return 4 + match[1].charCodeAt(0) - 65;
    if ((match = /^Digit([0-9])$/.exec(code))) return match[1] === '0' ? 39 : 29 + Number(match[1]);
    if ((match = /^Numpad([1-9])$/.exec(code))) return 88 + Number(match[1]);
    if ((match = /^F([0-9]+)$/.exec(code)) && match[1] >= 1 && match[1] <= 12) return 57 + Number(match[1]);
    return NamedPositions[code] || 0;
  }

  // The one character a key types, as a code point, or 0 for named keys ("Enter", "Dead", ...).
  function typedCharacter(key) {
    const points = Array.from(key);
    return points.length === 1 ? points[0].codePointAt(0) : 0;
  }

  function onKeyDown(event) {
    // What is typed in the page's own line field goes to the editor from there, as a whole line.
    if (event.target.closest && event.target.closest('#line-form')) return;
    if (!running || event.isComposing || BrowserKeys.has(event.code)) return;
    heardKey = true;
    keyboardSeen = true;
    // Space may start a pan with the pointer: it reaches the editor when it is let go without one, unless a
    // line or the help takes it at once.
    if (event.code === 'Space' && !event.ctrlKey && !event.altKey && !Module._WebLineAsked() && !helpShown()) {
      event.preventDefault();
      if (!spaceHeld) spaceHeld = { panned: false };
      return;
    }
    // AltGr types characters: it is neither Ctrl nor Alt to the editor.
    const altGraph = event.getModifierState('AltGraph');
    const ctrl = event.ctrlKey && !altGraph;
    const alt = event.altKey && !altGraph;
    const typed = typedCharacter(event.key);
    const symbol = typed ? String.fromCodePoint(typed).toLowerCase().codePointAt(0) : 0;
    const taken = Module._WebKeyDown(keyPosition(event.code), symbol, typed, event.shiftKey, ctrl, alt,
                                     event.getModifierState('NumLock'));
    if (!taken) return;
    event.preventDefault();
    wakeEditor();
  }

  function onKeyUp(event) {
    if (event.code !== 'Space' || !spaceHeld) return;
    const panned = spaceHeld.panned;
    spaceHeld = null;
    if (panned || !running) return;
    Module._WebCommandKey(32);
    wakeEditor();
  }

  // The mouse wheel and a touch swipe over the canvas scroll the help while it is shown, as its arrow keys
  // do: a wheel notch (100 pixels) three lines, as in the window's viewer; a swipe a line for each text
  // row the finger travels, the text following the finger. Elsewhere the browser scrolls as ever.
  const WheelLinePixels = 100 / 3;
  const HelpRows = 25;
  const DomDeltaLine = 1;
  const DomDeltaPage = 2;
  let wheelPixels = 0;
  let swipeY = null;
  let swipePixels = 0;

  function helpShown() {
    return running && Module._WebScrollHelp(0) === 1;
  }

  // Whole lines out of the pixels gathered so far; the rest waits for the next event.
  function scrollHelp(pixels, linePixels) {
    const lines = Math.trunc(pixels / linePixels);
    if (lines) {
      Module._WebScrollHelp(lines);
      wakeEditor();
    }
    return pixels - lines * linePixels;
  }

  // True when the help took the wheel.
  function helpWheel(event) {
    if (!helpShown()) return false;
    event.preventDefault();
    const unit = event.deltaMode === DomDeltaLine ? WheelLinePixels
      : event.deltaMode === DomDeltaPage ? (HelpRows - 1) * WheelLinePixels : 1;
    wheelPixels = scrollHelp(wheelPixels + event.deltaY * unit, WheelLinePixels);
    return true;
  }

  function onTouchStart(event) {
    swipeY = event.touches.length === 1 ? event.touches[0].clientY : null;
    swipePixels = 0;
  }

  function onTouchMove(event) {
    if (swipeY === null || event.touches.length !== 1 || !helpShown()) return;
    event.preventDefault();
    const y = event.touches[0].clientY;
    const rowPixels = canvas.getBoundingClientRect().height / HelpRows;
    swipePixels = scrollHelp(swipePixels + swipeY - y, rowPixels);
    swipeY = y;
  }

  // Pointer events on the canvas, in the screen's pixels; the numbers are the editor's PointerAction.
  const Press = 0, RightPress = 1, Move = 2, Release = 3, Wheel = 4, MiddlePress = 5, TwoPress = 6;
  const coarsePointer = matchMedia('(pointer: coarse)');
  let pointerHeld = false;
  let spaceHeld = null;        // Space held: { panned }; a left press then pans, as the middle button does
  // Touch points down on the canvas, by pointer id: where they are in screen pixels.
  const fingers = new Map();
  let twoFingers = null;       // a gesture of two fingers: { ids, released }; it lasts until all are lifted
  let view = { live: false, zoom: 1 };  // what the editor last said of live mode and the zoom
  let pointerAt = null;        // the pointer on the screen, in its pixels, for the panel

  // The panel under the screen: live mode, the zoom and the world point under the pointer.
  function showViewStatus() {
    const parts = [];
    if (view.live) parts.push('Live');
    parts.push(`Zoom ${Number(view.zoom.toPrecision(3))}×`);
    if (pointerAt && geometry) {
      const [x1, y1, x2, y2] = geometry.world, [c1, r1, c2, r2] = geometry.view;
      const x = x1 + (pointerAt.x - c1) * (x2 - x1) / (c2 - c1);
      const y = y2 - (pointerAt.y - r1) * (y2 - y1) / (r2 - r1);
      parts.push(`x ${x.toFixed(4)}, y ${y.toFixed(4)}`);
    }
    document.getElementById('view-status').textContent = parts.join(' · ');
  }

  function screenPoint(event) {
    const box = canvas.getBoundingClientRect();
    return { x: (event.clientX - box.left) * canvas.width / box.width, y: (event.clientY - box.top) * canvas.height / box.height };
  }

  // A finger's reach in the screen's columns and rows: about 24 CSS pixels; 0 for a mouse's few pixels.
  const FingerReach = 24;
  function reachOf(event) {
    if (event.pointerType !== 'touch' && !coarsePointer.matches) return [0, 0];
    const box = canvas.getBoundingClientRect();
    return [FingerReach * canvas.width / box.width, FingerReach * canvas.height / box.height];
  }

  function sendPointer(action, event, notches = 0) {
    const { x, y } = screenPoint(event);
    Module._WebPointer(action, x, y, event.shiftKey, event.ctrlKey, notches, 0, 0, ...reachOf(event));
    wakeEditor();
  }

  // The two fingers of a gesture, both in one event.
  function sendFingers(action, event) {
    const [first, second] = twoFingers.ids.map((id) => fingers.get(id));
    Module._WebPointer(action, first.x, first.y, false, false, 0, second.x, second.y, ...reachOf(event));
    wakeEditor();
  }

  function onPointerDown(event) {
    if (!running || event.button < 0 || event.button > 2) return;
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    if (event.pointerType === 'touch') {
      fingers.set(event.pointerId, screenPoint(event));
      if (twoFingers) return;
      if (fingers.size === 2) {
        // The first finger's press becomes half of the gesture, which takes the box from where it was.
        pointerHeld = false;
        twoFingers = { ids: Array.from(fingers.keys()), released: false };
        sendFingers(TwoPress, event);
        return;
      }
    }
    pointerHeld = true;
    const pan = event.button === 1 || (event.button === 0 && spaceHeld);
    if (pan && spaceHeld) spaceHeld.panned = true;
    sendPointer(pan ? MiddlePress : event.button === 2 ? RightPress : Press, event);
  }

  function onPointerMove(event) {
    pointerAt = screenPoint(event);
    showViewStatus();
    if (fingers.has(event.pointerId)) fingers.set(event.pointerId, pointerAt);
    if (twoFingers) {
      if (running && !twoFingers.released && twoFingers.ids.includes(event.pointerId)) sendFingers(Move, event);
      return;
    }
    if (running && pointerHeld) sendPointer(Move, event);
  }

  function onPointerUp(event) {
    const finger = fingers.get(event.pointerId);
    fingers.delete(event.pointerId);
    if (twoFingers) {
      if (running && !twoFingers.released && finger) {
        twoFingers.released = true;
        Module._WebPointer(Release, finger.x, finger.y, false, false, 0, 0, 0, 0, 0);
        wakeEditor();
      }
      if (!fingers.size) twoFingers = null;
      return;
    }
    if (!running || !pointerHeld) return;
    pointerHeld = false;
    sendPointer(Release, event);
  }

  function onWheel(event) {
    if (helpWheel(event) || !running || event.deltaY === 0) return;
    event.preventDefault();
    sendPointer(Wheel, event, event.deltaY < 0 ? 1 : -1);
  }

  // A touch button: the editor's key itself.
  function onTouchButton(event) {
    const button = event.target.closest('button');
    if (!running || !button) return;
    button.blur();
    Module._WebCommandKey(Number(button.dataset.key));
    wakeEditor();
  }

  // The layer beneath the screen, in the device's pixels.
  function layerSize() {
    if (!layerPixels) {
      const box = canvas.getBoundingClientRect();
      layerPixels = [Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio)];
    }
    return layerPixels;
  }

  // The layer beneath the screen at the page's resolution: the backdrop, faint, fitted into the unit square,
  // in the drawing area only; the live attractor over it, the brighter of the two showing.
  function drawLayers() {
    const layer = document.getElementById('backdrop');
    layer.hidden = !backdrop && !live;
    if (layer.hidden) return;
    const [width, height] = layerSize();
    // Setting a canvas's size clears it and makes its pixels anew, even at the same size.
    if (layer.width !== width || layer.height !== height) [layer.width, layer.height] = [width, height];
    const g = layer.getContext('2d');
    g.fillStyle = '#000';
    g.fillRect(0, 0, layer.width, layer.height);
    if (!backdrop) {
      // Lightening black is putting.
      if (live) g.putImageData(live.pixels, live.x, live.y);
      return;
    }
    drawBackdrop(layer, g);
    if (live) {
      if (!livePicture || livePicture.width !== live.pixels.width || livePicture.height !== live.pixels.height) {
        livePicture = Object.assign(document.createElement('canvas'), { width: live.pixels.width, height: live.pixels.height });
      }
      livePicture.getContext('2d').putImageData(live.pixels, 0, 0);
      g.globalCompositeOperation = 'lighten';
      g.drawImage(livePicture, live.x, live.y);
      g.globalCompositeOperation = 'source-over';
    }
  }

  function drawBackdrop(layer, g) {
    const [x1, y1, x2, y2] = geometry.world;
    const [v1, w1, v2, w2] = geometry.view;
    const sx = layer.width / canvas.width, sy = layer.height / canvas.height;
    // World to layer pixels: the screen maps the window's ends to the middles of its end pixels.
    const px = (x) => (v1 + 0.5 + (x - x1) * (v2 - v1) / (x2 - x1)) * sx;
    const py = (y) => (w1 + 0.5 + (y2 - y) * (w2 - w1) / (y2 - y1)) * sy;
    const side = Math.max(backdrop.width, backdrop.height);
    const left = (1 - backdrop.width / side) / 2, top = 1 - (1 - backdrop.height / side) / 2;
    g.save();
    g.beginPath();
    g.rect(v1 * sx, w1 * sy, (v2 - v1 + 1) * sx, (w2 - w1 + 1) * sy);
    g.clip();
    g.globalAlpha = shared.backdropShare;
    g.drawImage(backdrop, px(left), py(top), px(left + backdrop.width / side) - px(left),
                py(top - backdrop.height / side) - py(top));
    g.restore();
  }

  // The editor's last picture on the canvas; over a backdrop or the live attractor the drawing area's dark
  // pixels let them through.
  function putImage() {
    if (!image) return;
    seeThrough = Boolean(backdrop || live);
    if (image.width === canvas.width) {
      const [v1, w1, v2, w2] = geometry.view;
      // Little-endian words: red is the low byte, alpha the high one.
      const words = new Uint32Array(image.data.buffer);
      for (let y = w1; y <= w2; y += 1) {
        for (let at = y * image.width + v1, end = y * image.width + v2; at <= end; at += 1) {
          words[at] = seeThrough && (words[at] & 0xFF) === 0 ? words[at] & 0xFFFFFF : words[at] | 0xFF000000;
        }
      }
    }
    context.putImageData(image, 0, 0);
  }

  // 0 when the picture is shown, else why not: 1 missing, 2 not a PNG, 3 too large (as the editor counts).
  async function decodeBackdrop(bytes, largest) {
    const signature = [137, 80, 78, 71, 13, 10, 26, 10];
    if (bytes.length < 24 || !signature.every((byte, i) => bytes[i] === byte)) return 2;
    const header = new DataView(bytes.buffer, bytes.byteOffset);
    if (header.getUint32(16) > largest || header.getUint32(20) > largest) return 3;
    try {
      // As the file holds them, for F4 to fit to.
      backdrop = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                         { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    } catch {
      return 2;
    }
    drawLayers();
    putImage();
    return 0;
  }

  async function setBackdrop(name, largest) {
    if (!name) {
      backdrop = null;
      drawLayers();
      putImage();
      return 0;
    }
    let bytes;
    try {
      bytes = Module.FS.readFile(name);
    } catch {
      return 1;
    }
    return decodeBackdrop(bytes, largest);
  }

  async function openBackdrop(file) {
    await sharedReady;
    const largest = shared.largestBackdrop;
    const Messages = { 2: 'is not a PNG file', 3: `is larger than ${largest} x ${largest}` };
    const result = await decodeBackdrop(new Uint8Array(await file.arrayBuffer()), largest);
    if (result) notice(`Backdrop ${file.name} ${Messages[result]}.`);
  }

  function wakeEditor() {
    if (!wake) return;
    const done = wake;
    wake = null;
    clearTimeout(wakeTimer);
    done();
  }

  function notice(text) {
    const line = document.getElementById('notice');
    line.textContent = text;
    line.hidden = false;
  }

  // The page's own line field, for a device without a keyboard: it opens when the editor asks for a line
  // (a number, a file name, an answer), and what is typed there reaches the editor as keys, Enter last.
  let keyboardSeen = false;    // a key was pressed outside the field: lines are typed on the keyboard
  let lineSeen = 0;            // the editor's line the page last saw asked for, 0 for none
  let lineWanted = false;      // the next line opens the field whatever the keyboard: the page's Save asked
  let pendingLoad = null;      // a tapped drawing: { name, line }, the name typed when that line is asked

  // Keys of the characters the editor's 8-bit set has, as the keyboard's would be; the others are left out.
  function typeLine(text) {
    for (const character of text) {
      const point = character.codePointAt(0);
      if ((point >= 32 && point < 127) || (point >= 160 && point <= 255)) Module._WebCommandKey(point);
    }
    Module._WebCommandKey(Enter);
    wakeEditor();
  }
  const Enter = 13, Escape = 27;

  function showLineField(shown) {
    const form = document.getElementById('line-form');
    if (form.hidden === !shown) return;
    form.hidden = !shown;
    const input = document.getElementById('line-input');
    input.value = '';
    if (shown) input.focus();
    else input.blur();
  }

  // Called whenever the editor waits: has it begun or ended a line since?
  function watchLine() {
    if (!running) return;
    const line = Module._WebLineAsked();
    if (pendingLoad && (line === 0 || line > pendingLoad.line)) pendingLoad = null;
    if (line === lineSeen) return;
    lineSeen = line;
    if (pendingLoad && line === pendingLoad.line) {
      const { name } = pendingLoad;
      pendingLoad = null;
      showLineField(false);
      typeLine(name);
      return;
    }
    showLineField(line !== 0 && (!keyboardSeen || lineWanted));
    if (line !== 0) lineWanted = false;
  }

  function onLineSubmit(event) {
    event.preventDefault();
    if (!running) return;
    const text = document.getElementById('line-input').value;
    showLineField(false);
    typeLine(text);
  }

  // A command of the file panel's, started only while the editor waits for one.
  function fileCommand(key) {
    if (!running || Module._WebLineAsked() || helpShown()) return false;
    Module._WebCommandKey(key);
    wakeEditor();
    return true;
  }

  // A drawing tapped in the file panel loads as "g" and its name do; "g" first asks when the drawing changed,
  // and the page's field takes the answer.
  function loadTapped(name) {
    const asks = Module._WebDrawingChanged() === 1;
    const line = Module._WebLinesBegun() + (asks ? 2 : 1);
    if (!fileCommand('g'.charCodeAt(0))) return;
    pendingLoad = { name, line };
    lineWanted = asks;
  }

  // Storage: the working folder's files are copied to the IndexedDB folder after every save.
  function syncStore(populate) {
    syncing = syncing.then(() => new Promise((resolve, reject) =>
      Module.FS.syncfs(populate, (error) => (error ? reject(error) : resolve()))));
    return syncing;
  }

  function regularFiles(folder) {
    const FS = Module.FS;
    return FS.readdir(folder).filter((name) => !name.startsWith('.') && FS.isFile(FS.stat(`${folder}/${name}`).mode))
      .sort();
  }

  function sameBytes(a, b) {
    return a.length === b.length && a.every((byte, i) => byte === b[i]);
  }

  function copyToStore() {
    const FS = Module.FS;
    const names = regularFiles(Folder);
    for (const name of regularFiles(Store)) {
      if (!names.includes(name)) FS.unlink(`${Store}/${name}`);
    }
    for (const name of names) {
      const bytes = FS.readFile(`${Folder}/${name}`);
      const stored = FS.analyzePath(`${Store}/${name}`).exists ? FS.readFile(`${Store}/${name}`) : null;
      if (!stored || !sameBytes(bytes, stored)) FS.writeFile(`${Store}/${name}`, bytes);
    }
  }

  function makeReadOnly(path) {
    const FS = Module.FS;
    if (!FS.analyzePath(path).exists) return;
    for (const name of regularFiles(path)) FS.chmod(`${path}/${name}`, 0o444);
    FS.chmod(path, 0o555);
  }

  async function openStorage() {
    const FS = Module.FS;
    if (!FS.analyzePath(Folder).exists) FS.mkdir(Folder);
    makeReadOnly(`${Folder}/examples`);
    FS.chdir(Folder);
    FS.mkdir(Store);
    FS.mount(FS.filesystems.IDBFS, {}, Store);
    try {
      await syncStore(true);
      for (const name of regularFiles(Store)) FS.writeFile(`${Folder}/${name}`, FS.readFile(`${Store}/${name}`));
      storageOpen = true;
    } catch (error) {
      notice("The browser's storage cannot be opened (a private window?): files are kept only until the page "
             + 'is closed.');
    }
    listFiles();
    running = true;
  }

  async function keepFiles() {
    listFiles();
    if (!storageOpen) return;
    try {
      copyToStore();
      await syncStore(false);
    } catch (error) {
      notice(`The browser's storage refused the files (${error}): they are kept only until the page is closed.`);
    }
  }

  // The file panel.
  function saveBlob(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  function download(path) {
    const bytes = Module.FS.readFile(path);
    saveBlob(new Blob([bytes], { type: 'application/octet-stream' }), path.slice(path.lastIndexOf('/') + 1));
  }

  // The picture of the "Save picture" button: the browser encodes the pixels, and the renderer's settings go
  // in as zTXt chunks after the header, so that boxshape-render --from-png draws the picture again.
  const CrcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });

  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const byte of bytes) c = CrcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }

  // A PNG chunk: the data's length, the type, the data, and the CRC-32 of type and data.
  function pngChunk(type, data) {
    const bytes = new Uint8Array(12 + data.length);
    const view = new DataView(bytes.buffer);
    view.setUint32(0, data.length);
    bytes.set(Array.from(type, (c) => c.charCodeAt(0)), 4);
    bytes.set(data, 8);
    view.setUint32(8 + data.length, crc32(bytes.subarray(4, 8 + data.length)));
    return bytes;
  }

  // zTXt: the keyword, a 0, compression method 0, and the text in the zlib format, which 'deflate' is.
  async function compressedText(keyword, text) {
    const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate'));
    const packed = new Uint8Array(await new Response(stream).arrayBuffer());
    const data = new Uint8Array(keyword.length + 2 + packed.length);
    data.set(Array.from(keyword, (c) => c.charCodeAt(0)));
    data.set(packed, keyword.length + 2);
    return pngChunk('zTXt', data);
  }

  // 0 once the download is offered, 1 when the browser cannot encode the picture.
  async function offerPicture(rgba, width, height, name, texts) {
    try {
      const pixels = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
      const picture = new OffscreenCanvas(width, height);
      picture.getContext('2d').putImageData(pixels, 0, 0);
      const png = new Uint8Array(await (await picture.convertToBlob({ type: 'image/png' })).arrayBuffer());
      // The signature, then IHDR: 13 bytes of data.
      const HeaderEnd = 8 + 12 + 13;
      if (String.fromCharCode(...png.subarray(12, 16)) !== 'IHDR') return 1;
      const chunks = await Promise.all(texts.map(([keyword, text]) => compressedText(keyword, text)));
      saveBlob(new Blob([png.subarray(0, HeaderEnd), ...chunks, png.subarray(HeaderEnd)], { type: 'image/png' }), name);
      return 0;
    } catch {
      return 1;
    }
  }

  // A file's row: its name, which loads it when tapped, and its download.
  function fileRow(shownName, path) {
    const row = document.createElement('li');
    const name = document.createElement('span');
    name.textContent = shownName;
    name.className = 'load';
    name.setAttribute('role', 'button');
    name.tabIndex = 0;
    name.title = 'Load this drawing';
    name.addEventListener('click', () => loadTapped(shownName));
    name.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      event.stopPropagation();
      loadTapped(shownName);
    });
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Download';
    button.addEventListener('click', () => {
      button.blur();
      download(path);
    });
    row.append(name, button);
    return row;
  }

  function listFiles() {
    const saved = document.getElementById('saved');
    const names = regularFiles(Folder);
    saved.replaceChildren(...names.map((name) => fileRow(name, `${Folder}/${name}`)));
    if (!names.length) saved.innerHTML = '<li class="empty">none yet: Save keeps one</li>';
    const examples = document.getElementById('examples');
    const exampleFolder = `${Folder}/examples`;
    const exampleNames = Module.FS.analyzePath(exampleFolder).exists ? regularFiles(exampleFolder) : [];
    examples.replaceChildren(...exampleNames.map((name) => fileRow(`examples/${name}`, `${exampleFolder}/${name}`)));
    document.getElementById('examples-heading').hidden = !exampleNames.length;
  }

  async function openFile(file) {
    if (file.name.startsWith('.') || file.name.includes('/')) {
      notice(`"${file.name}" cannot be a file name here.`);
      return;
    }
    Module.FS.writeFile(`${Folder}/${file.name}`, new Uint8Array(await file.arrayBuffer()));
    await keepFiles();
  }

  function start() {
    if (typeof WebAssembly !== 'object') {
      notice('This browser cannot run WebAssembly, which the editor needs.');
      return;
    }
    // The smallest module with a vector instruction: the editor is built with them.
    const vectorModule = [0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253,
                          15, 253, 98, 11];
    if (!WebAssembly.validate(new Uint8Array(vectorModule))) {
      notice("This browser's WebAssembly lacks the vector instructions (SIMD) that the editor needs; browsers "
             + 'from 2023 on have them.');
      return;
    }
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('keyup', onKeyUp);
    canvas.addEventListener('touchstart', onTouchStart, { passive: true });
    canvas.addEventListener('touchmove', onTouchMove, { passive: false });
    canvas.addEventListener('touchend', () => { swipeY = null; });
    canvas.addEventListener('pointerdown', onPointerDown);
    canvas.addEventListener('pointermove', onPointerMove);
    canvas.addEventListener('pointerup', onPointerUp);
    canvas.addEventListener('pointercancel', onPointerUp);
    canvas.addEventListener('wheel', onWheel, { passive: false });
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    document.getElementById('touch').addEventListener('click', onTouchButton);
    // The editor draws the live attractor again at the new size.
    const resized = () => {
      layerPixels = null;
      drawLayers();
      wakeEditor();
    };
    window.addEventListener('resize', resized);
    new ResizeObserver(resized).observe(canvas);
    const backdropInput = document.getElementById('backdrop-input');
    const backdropButton = document.getElementById('backdrop-button');
    backdropButton.addEventListener('click', () => {
      backdropButton.blur();
      backdropInput.click();
    });
    backdropInput.addEventListener('change', () => {
      if (backdropInput.files.length) openBackdrop(backdropInput.files[0]);
      backdropInput.value = '';
    });
    const input = document.getElementById('open-input');
    const open = document.getElementById('open');
    open.addEventListener('click', () => {
      open.blur();
      input.click();
    });
    input.addEventListener('change', () => {
      if (input.files.length) openFile(input.files[0]);
      input.value = '';
    });
    document.getElementById('line-form').addEventListener('submit', onLineSubmit);
    document.getElementById('line-escape').addEventListener('click', () => {
      if (!running) return;
      Module._WebCommandKey(Escape);
      wakeEditor();
      document.getElementById('line-input').focus();
    });
    const saveButton = document.getElementById('save-button');
    saveButton.addEventListener('click', () => {
      saveButton.blur();
      if (fileCommand('p'.charCodeAt(0))) lineWanted = true;
    });
    const pictureButton = document.getElementById('picture-button');
    pictureButton.addEventListener('click', () => {
      pictureButton.blur();
      if (!running) return;
      Module._WebSavePicture();
      wakeEditor();
    });
    document.getElementById('restart').addEventListener('click', () => location.reload());
    const script = document.createElement('script');
    script.src = 'boxshape.js';
    document.body.append(script);
  }

  const page = {
    // The editor's picture: width x height RGBA bytes.
    showPixels(bytes, width, height) {
      if (!image || image.width !== width || image.height !== height) image = context.createImageData(width, height);
      image.data.set(bytes);
      putImage();
      page.pictures += 1;
    },
    pictures: 0,  // pictures shown so far, for the page benchmark
    // A turn for the browser that comes back at once: a message, which no timer clamping delays.
    yieldTurn() {
      return new Promise((resolve) => {
        turnWaiters.push(resolve);
        turn.port2.postMessage(0);
      });
    },
    waitForKey(milliseconds) {
      return new Promise((resolve) => {
        wake = resolve;
        wakeTimer = setTimeout(wakeEditor, milliseconds);
        // After the wait is set up, so that a line the page types at once wakes the editor.
        watchLine();
      });
    },
    openStorage,
    keepFiles,
    offerPicture,
    setBackdrop,
    // Called once the module has loaded, before the editor starts: the numbers it shares with the page.
    readEditorNumbers() {
      const four = (read) => [0, 1, 2, 3].map((i) => read(i));
      geometry = { world: four(Module._WebStartWorld), view: four(Module._WebStartView) };
      shared = { backdropShare: Module._WebBackdropShare(), largestBackdrop: Module._WebLargestBackdrop() };
      sharedRead();
    },
    // Live mode on or off, and the zoom from the normal or wide view.
    viewStatus(live, zoom) {
      view = { live: live !== 0, zoom };
      showViewStatus();
    },
    layerGeometry(world, view) {
      const changed = String(world) !== String(geometry.world) || String(view) !== String(geometry.view);
      geometry = { world: Array.from(world), view: Array.from(view) };
      if (changed) drawLayers();
    },
    // The backdrop's size packed as width x 65536 + height, 0 for none, and its pixels as F4 fits to them.
    backdropSize() {
      return backdrop ? backdrop.width * 65536 + backdrop.height : 0;
    },
    backdropPixels(rgba) {
      const canvas = Object.assign(document.createElement('canvas'), { width: backdrop.width, height: backdrop.height });
      const g = canvas.getContext('2d', { willReadFrequently: true });
      g.drawImage(backdrop, 0, 0);
      rgba.set(g.getImageData(0, 0, backdrop.width, backdrop.height).data);
    },
    // Packed as the editor reads it: width x 65536 + height.
    layerSize() {
      const [width, height] = layerSize();
      return width * 65536 + height;
    },
    // The live attractor's opaque RGBA pixels for x1, y1 to x2, y2 of the layer; null: none.
    showLive(rgba, x1, y1, x2, y2) {
      if (!rgba) {
        live = null;
      } else {
        const width = x2 - x1, height = y2 - y1;
        const pixels = live && live.pixels.width === width && live.pixels.height === height
          ? live.pixels : new ImageData(width, height);
        pixels.data.set(rgba);
        live = { pixels, x: x1, y: y1 };
        page.livePictures += 1;
      }
      drawLayers();
      if (seeThrough !== Boolean(backdrop || live)) putImage();
    },
    livePictures: 0,  // live attractors shown so far, for the page benchmark
    beep() {
      if (!heardKey) return;
      audio = audio || new AudioContext();
      // A held key's beeps do not pile up behind one another.
      if (audio.currentTime < beepEnd) return;
      const tone = audio.createOscillator();
      const volume = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 800;
      volume.gain.value = 0.05;
      tone.connect(volume).connect(audio.destination);
      beepEnd = audio.currentTime + 0.08;
      tone.start();
      tone.stop(beepEnd);
    },
    ended(status) {
      running = false;
      const line = document.getElementById('ended');
      line.firstChild.textContent = status === 0 ? 'The editor has ended. '
        : `The editor has ended (${typeof status === 'number' ? `status ${status}` : status}). `;
      line.hidden = false;
      document.getElementById('restart').focus();
    },
  };
  start();
  return page;
})();
