// The editor's web page in headless Chromium: its pictures against the scripted driver's screens for the
// same keys, files through the browser's storage, the help viewer, and keys kept from the browser.
// Run: node tests/web/page_test.js SITE_FOLDER BOXSHAPE_REPLAY
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { inflateSync } from 'node:zlib';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveSite, launchChromium, openEditor, press, settle, canvasBits, openFromComputer } from './page_driver.js';

const [siteFolder, replayProgram] = process.argv.slice(2).map((path) => resolve(path));
const Folders = [];
let site;
let browser;

before(async () => {
  assert.ok(siteFolder && replayProgram, 'usage: node page_test.js SITE_FOLDER BOXSHAPE_REPLAY');
  site = await serveSite(siteFolder);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await site?.close();
  for (const folder of Folders) rmSync(folder, { recursive: true, force: true });
});

function temporaryFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'boxshape-page-test-'));
  Folders.push(folder);
  return folder;
}

// The scripted driver on a key script in a fresh folder: its screen bits and the folder it left.
function replay(script, files = {}) {
  const folder = temporaryFolder();
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
  const run = spawnSync(replayProgram, ['--screen', 'screen.pbm'], { cwd: folder, input: script });
  assert.ok(run.status === 0 || run.status === 2, `boxshape-replay ended with ${run.status}: ${run.stderr}`);
  const pbm = readFileSync(join(folder, 'screen.pbm'));
  const header = 'P4\n640 200\n';
  assert.equal(pbm.subarray(0, header.length).toString(), header);
  return { bits: pbm.subarray(header.length), folder };
}

const litCount = (bits) => bits.reduce((count, byte) => count + byte.toString(2).replaceAll('0', '').length, 0);

// A page in a browser context of its own, so that no test sees another's stored files.
async function newPage() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.once('close', () => context.close());
  return page;
}

async function freshPage() {
  const page = await newPage();
  await page.setViewport({ width: 1100, height: 700 });
  const problems = await openEditor(page, site.url);
  return { page, problems };
}

const ExampleFolder = join(dirname(fileURLToPath(import.meta.url)), '../../examples');

const pause = (milliseconds) => new Promise((done) => setTimeout(done, milliseconds));

const Sierpinski = ' 3 \r\n 0 \r\n'
  + '   0.50000   0.00000   0.00000   0.50000   0.00000   0.00000   0.33333\r\n'
  + '   0.50000   0.00000   0.00000   0.50000   0.50000   0.00000   0.66667\r\n'
  + '   0.50000   0.00000   0.00000   0.50000   0.25000   0.50000   1.00000\r\n';

// The typical run: Ins, Home, End, Right three times, "b", then "f" plots until a key, and "b".
const TypicalKeys = ['Insert', 'Home', 'End', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'b'];
const TypicalScript = '<Ins><Home><End><Right><Right><Right>b';

test('the typical run shows the scripted driver\'s screen, every pixel', async () => {
  const { page, problems } = await freshPage();
  await press(page, TypicalKeys);
  assert.ok((await canvasBits(page)).equals(replay(TypicalScript).bits), 'boxes before plotting');
  await press(page, 'f');
  await pause(300);
  await press(page, ' b');
  assert.ok((await canvasBits(page)).equals(replay(`${TypicalScript}f<wait 1000> b`).bits), 'after "f", a key, "b"');
  assert.deepEqual(problems, []);
  await page.close();
});

// A Sierpinski triangle a tenth of the usual size: its few hundred pixels are all lit within a million points.
const SmallSierpinski = ' 3 \r\n 0 \r\n'
  + '   0.50000   0.00000   0.00000   0.50000   0.00000   0.00000   0.33333\r\n'
  + '   0.50000   0.00000   0.00000   0.50000   0.05000   0.00000   0.66667\r\n'
  + '   0.50000   0.00000   0.00000   0.50000   0.02500   0.05000   1.00000\r\n';

test('a plot from far off the screen settles on the same attractor, pixel for pixel', async () => {
  const { page, problems } = await freshPage();
  await openFromComputer(page, join(temporaryFolder(), 'small.txt'), SmallSierpinski);
  // However many points the page plots before the key, the attractor's pixels are all lit by then.
  await press(page, ['g', ...'small.txt', 'Enter', 'o', ...'1e30,-3e38', 'Enter']);
  await pause(500);
  await press(page, ' ');
  const expected = replay('gsmall.txt<Enter>o1e30,-3e38<Enter><wait 5000000> ', { 'small.txt': SmallSierpinski });
  assert.ok(litCount(expected.bits.subarray(16 * 80)) > 300);
  assert.ok((await canvasBits(page)).equals(expected.bits));
  assert.deepEqual(problems, []);
  await page.close();
});

test('a saved drawing survives a reload, downloads as the scripted driver saves it, and comes back in', async () => {
  const { page, problems } = await freshPage();
  await press(page, [...TypicalKeys, 'p', ...'fig1', 'Enter']);
  const saved = await canvasBits(page);
  const expected = replay(`${TypicalScript}pfig1<Enter>`);
  assert.ok(saved.equals(expected.bits));
  const savedBytes = readFileSync(join(expected.folder, 'fig1'));

  await page.reload();
  await page.waitForFunction(() => BoxshapePage.pictures > 0);
  await settle(page);
  await press(page, ['g', ...'fig1', 'Enter']);
  assert.ok((await canvasBits(page)).equals(replay('gfig1<Enter>', { fig1: savedBytes }).bits), '"g" after reload');

  const downloads = temporaryFolder();
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id });
  const rows = await page.$$('#saved li');
  assert.equal(rows.length, 1);
  await (await rows[0].$('button')).click();
  const downloaded = join(downloads, 'fig1');
  for (let tries = 0; tries < 50 && !existsSync(downloaded); tries += 1) await pause(100);
  assert.ok(readFileSync(downloaded).equals(savedBytes), 'downloaded bytes');

  // A drawing of two boxes brought in from the computer, then loaded by name.
  const other = readFileSync(join(replay('<Ins><Right><Right>px2.txt<Enter>').folder, 'x2.txt'));
  await openFromComputer(page, join(temporaryFolder(), 'x2.txt'), other);
  await press(page, ['g', ...'x2.txt', 'Enter']);
  assert.ok((await canvasBits(page)).equals(replay('gx2.txt<Enter>', { 'x2.txt': other }).bits), '"g" of the opened file');
  assert.deepEqual(problems, []);
  await page.close();
});

test('help pages in the page and gives the picture back; quitting offers a new start', async () => {
  const { page, problems } = await freshPage();
  await press(page, TypicalKeys);
  const picture = await canvasBits(page);
  await press(page, '?');
  const firstPage = await canvasBits(page);
  const colours = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return [...new Set(Array.from({ length: rgba.length / 4 }, (_, i) => rgba[i * 4]))].sort((a, b) => a - b);
  });
  assert.deepEqual(colours, [0, 0xAA], 'the text screen\'s grey on black');
  await press(page, ['PageDown']);
  const secondPage = await canvasBits(page);
  assert.ok(!secondPage.equals(firstPage) && !firstPage.equals(picture), 'PgDn pages');
  await press(page, ['Escape']);
  assert.ok((await canvasBits(page)).equals(picture), 'the picture after Esc');
  assert.ok(picture.equals(replay(`${TypicalScript}?`).bits));

  await press(page, ['q', 'y', 'Enter']);
  assert.equal(await page.$eval('#ended', (line) => line.hidden), false, 'the page says the editor has ended');
  await Promise.all([page.waitForNavigation(), page.click('#restart')]);
  await page.waitForFunction(() => BoxshapePage.pictures > 0);
  await settle(page);
  assert.ok((await canvasBits(page)).equals(replay('').bits), 'a new start');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the help scrolls with the mouse wheel and a touch swipe as with its keys; closed, the wheel turns the box', async () => {
  const { page, problems } = await freshPage();
  await press(page, '?');
  const first = await canvasBits(page);
  await press(page, ['ArrowDown', 'ArrowDown', 'ArrowDown']);
  const threeDown = await canvasBits(page);
  await press(page, ['Home']);
  const screen = await page.$eval('#screen', (canvas) => {
    const box = canvas.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2, row: box.height / 25 };
  });
  const wheel = async (deltaY) => {
    await page.mouse.wheel({ deltaY });
    await settle(page);
    return canvasBits(page);
  };
  await page.mouse.move(screen.x, screen.y);
  assert.ok(!threeDown.equals(first));
  assert.ok((await wheel(100)).equals(threeDown), 'a wheel notch scrolls three lines, as Down three times');
  assert.ok((await wheel(-100)).equals(first), 'and back');
  // The finger goes up three and a half text rows: the text follows it by three lines.
  await page.touchscreen.touchStart(screen.x, screen.y);
  await page.touchscreen.touchMove(screen.x, screen.y - 3.5 * screen.row);
  await page.touchscreen.touchEnd();
  await settle(page);
  assert.ok((await canvasBits(page)).equals(threeDown), 'a swipe up scrolls the text with the finger');

  await press(page, ['Escape']);
  const picture = await canvasBits(page);
  assert.ok(picture.equals(replay('?<Esc>').bits));
  // Over the drawing the wheel is the pointer's again: a notch toward the user turns the box right.
  assert.ok((await wheel(300)).equals(replay('?<Esc><Wheel -1>').bits), 'the wheel turns the box, not the help');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the footer links to the licence', async () => {
  const { page, problems } = await freshPage();
  const link = await page.$eval('#licence a', (anchor) => ({ text: anchor.textContent, href: anchor.href }));
  assert.equal(link.text, 'MIT License');
  const licence = await page.evaluate(async (href) => (await fetch(href)).text(), link.href);
  assert.match(licence, /^MIT License\n\nCopyright \(c\) 2026 the boxshape authors\n/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the editor\'s keys do not reach the browser: Ctrl-F plots, Backspace edits a typed name', async () => {
  const page = await newPage();
  await page.goto('about:blank');
  const problems = await openEditor(page, site.url);
  await page.evaluate(() => {
    window.keptFromBrowser = [];
    window.addEventListener('keydown', (event) => keptFromBrowser.push([event.key, event.defaultPrevented]));
  });
  await openFromComputer(page, join(temporaryFolder(), 'sierpinski.txt'), Sierpinski);
  await press(page, ['g', ...'sierpinski.txt', 'Enter']);
  const keys = ['Backspace', 'Tab', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp',
                'PageDown', 'F1', ['Control', 'b'], ['Control', 'c'], 'b'];
  await press(page, keys);
  const boxes = await canvasBits(page);
  await press(page, [['Control', 'f']]);
  await pause(300);
  assert.ok(litCount(await canvasBits(page)) > litCount(boxes) + 1000, 'Ctrl-F plots over the boxes');
  await press(page, [' ', 'p', 'a', 'b', 'Backspace', 'Enter']);
  const kept = (await page.evaluate(() => keptFromBrowser)).filter(([key]) => key !== 'Control');
  assert.equal(kept.length, 16 + keys.length + 1 + 6, 'every key was seen');
  for (const [key, prevented] of kept) assert.ok(prevented, `${key} kept from the browser`);
  assert.equal(page.url(), site.url, 'no navigation');
  assert.deepEqual(await page.$$eval('#saved li span', (names) => names.map((name) => name.textContent)),
    ['a', 'sierpinski.txt']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('without the browser\'s storage the page says so and the editor still saves for the session', async () => {
  const page = await newPage();
  await page.evaluateOnNewDocument(() => {
    indexedDB.open = () => { throw new DOMException('refused for the test', 'SecurityError'); };
  });
  const problems = await openEditor(page, site.url);
  assert.match(await page.$eval('#notice', (line) => (line.hidden ? '' : line.textContent)), /storage cannot be opened/);
  await press(page, [...TypicalKeys, 'p', ...'kept', 'Enter', 'x', 'g', ...'kept', 'Enter']);
  assert.ok((await canvasBits(page)).equals(replay(`${TypicalScript}pkept<Enter>xgkept<Enter>`).bits));
  assert.deepEqual(await page.$$eval('#saved li span', (names) => names.map((name) => name.textContent)), ['kept']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the example drawings are listed, load with "g" and cannot be overwritten', async () => {
  const names = readdirSync(ExampleFolder).sort();
  const { page, problems } = await freshPage();
  const listed = () => page.$$eval('#examples li span', (shown) => shown.map((name) => name.textContent));
  assert.deepEqual(await listed(), names.map((name) => `examples/${name}`));
  await press(page, ['g', ...'examples/fern.box', 'Enter']);
  const fern = replay('gfern.box<Enter>', { 'fern.box': readFileSync(join(ExampleFolder, 'fern.box')) });
  assert.ok((await canvasBits(page)).equals(fern.bits));
  await press(page, ['p', ...'examples/fern.box', 'Enter']);
  assert.ok(!(await canvasBits(page)).equals(fern.bits), 'a message says the save failed');
  const stored = await page.evaluate(() => Array.from(Module.FS.readFile('/drawings/examples/fern.box')));
  assert.ok(Buffer.from(stored).equals(readFileSync(join(ExampleFolder, 'fern.box'))));
  assert.deepEqual(await listed(), names.map((name) => `examples/${name}`));
  assert.deepEqual(problems, []);
  await page.close();
});

// The page point of a screen pixel of the canvas.
async function canvasPoint(page, x, y) {
  const box = await (await page.$('#screen')).boundingBox();
  return { x: box.x + (x + 0.5) * box.width / 640, y: box.y + (y + 0.5) * box.height / 200 };
}

test('the pointer drags and turns boxes as the scripted driver\'s pointer events do', async () => {
  const { page, problems } = await freshPage();
  // With Shift, a drag of about half a unit to the right moves the box by two drag steps.
  const from = await canvasPoint(page, 240, 108), to = await canvasPoint(page, 480, 112);
  await page.keyboard.down('Shift');
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let step = 1; step <= 4; step += 1) {
    await page.mouse.move(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
  }
  await page.mouse.up();
  await page.keyboard.up('Shift');
  await settle(page);
  // The wheel, one notch away: a turn left.
  await page.mouse.wheel({ deltaY: -100 });
  await settle(page);
  await press(page, ['p', ...'dragged', 'Enter']);
  const expected = replay('<Right><Right><Wheel 1>pdragged<Enter>');
  const saved = await page.evaluate(() => Array.from(Module.FS.readFile('/drawings/dragged')));
  assert.ok(Buffer.from(saved).equals(readFileSync(join(expected.folder, 'dragged'))), 'the saved file');
  assert.ok((await canvasBits(page)).equals(expected.bits), 'the screen');
  assert.deepEqual(problems, []);
  await page.close();
});

// Taps the touch buttons of these labels in turn.
async function tapButtons(page, labels) {
  for (const label of labels) {
    const [button] = await page.$$(`xpath/.//div[@id="touch"]//button[text()="${label}"]`);
    assert.ok(button, label);
    await button.tap();
    await settle(page);
  }
}

test('the touch buttons give their commands', async () => {
  const { page, problems } = await freshPage();
  await tapButtons(page, ['Turn left', 'Bigger steps', 'Turn left', 'Undo', 'Whole view', 'Next', 'Redraw over', 'Live', 'Redraw']);
  assert.ok((await canvasBits(page)).equals(replay('lil<C-z>z+<C-b><F2>b').bits));
  assert.deepEqual(problems, []);
  await page.close();
});

test('on a phone the buttons make a drawing as their keys do', async () => {
  const { page, problems } = await freshPage();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
  await settle(page);
  const cases = [
    [['Shrink', 'Copy', 'Mirror ↔', 'Corner 1', 'Corner 3', 'Flip', 'Mirror ↕', 'Delete', 'Previous', 'Grow', 'New box', 'Next', 'Smaller steps'],
      '[c<F5><Home><PgDn>v<S-F5><Del>-]<Ins>+d'],
    [['Undo', 'Undo', 'Redo', 'No corners'], '<C-z><C-z><C-y>m'],
  ];
  let keys = '';
  for (const [labels, script] of cases) {
    await tapButtons(page, labels);
    keys += script;
    assert.ok((await canvasBits(page)).equals(replay(keys).bits), labels.join(', '));
  }
  // The panel says live mode is on.
  await tapButtons(page, ['Live']);
  assert.match(await page.$eval('#view-status', (status) => status.textContent), /Live/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a backdrop shows beneath the drawing area; one that cannot be shown gets the editor\'s message', async () => {
  const { page, problems } = await freshPage();
  const path = join(temporaryFolder(), 'target.png');
  assert.equal(spawnSync('convert', ['-size', '64x64', 'xc:#d9a441', path]).status, 0, 'ImageMagick draws the picture');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#backdrop-button')]);
  await chooser.accept([path]);
  await page.waitForFunction(() => !document.getElementById('backdrop').hidden);
  await settle(page);
  const seen = await page.evaluate(() => {
    const screen = document.getElementById('screen').getContext('2d').getImageData(200, 100, 1, 1).data;
    const layer = document.getElementById('backdrop');
    const under = layer.getContext('2d').getImageData(layer.width * 200 / 640, layer.height * 100 / 200, 1, 1).data;
    return { screenAlpha: screen[3], backdrop: Array.from(under.slice(0, 3)),
             ground: getComputedStyle(document.getElementById('screen')).backgroundColor };
  });
  assert.equal(seen.screenAlpha, 0, 'the dark screen lets the backdrop through');
  assert.equal(seen.ground, 'rgba(0, 0, 0, 0)', 'the canvas has no ground of its own over the backdrop');
  assert.ok(seen.backdrop.some((value) => value > 20), `the backdrop shows: ${seen.backdrop}`);
  await press(page, ['F3', ...'missing.png', 'Enter']);
  assert.ok((await canvasBits(page)).equals(replay('<F3>missing.png<Enter>').bits));
  assert.deepEqual(problems, []);
  await page.close();
});

// The screen's bits of the first columns of a text row: 8 lines of 80 bytes, a byte a column.
const rowStart = (bits, row, columns) => Buffer.concat(
  [0, 1, 2, 3, 4, 5, 6, 7].map((line) => bits.subarray((8 * (row - 1) + line) * 80, (8 * (row - 1) + line) * 80 + columns)));

// The browser's mathematics library rounds a few functions otherwise than the desktop's, and the fit
// amplifies the last digits: the page reaches as good a fit as the scripted driver, not its every bit.
test('F4 fits the boxes to the backdrop as well as in the scripted driver', async () => {
  const { page, problems } = await freshPage();
  const path = join(temporaryFolder(), 'triangle.png');
  assert.equal(spawnSync('convert', ['-size', '64x64', 'xc:white', '-fill', 'black', '-draw', 'polygon 32,4 2,63 62,63',
                                     path]).status, 0, 'ImageMagick draws the picture');
  await openFromComputer(page, path, readFileSync(path));
  await press(page, ['F3', ...'triangle.png', 'Enter', 'Insert', 'Insert', '+', 'ArrowRight', '+', 'ArrowUp', 'F4']);
  // "Fit: IoU 0.000 -> 0.9", as the scripted driver's row 2 begins once it has fitted.
  const fitted = replay('<F3>triangle.png<Enter><Ins><Ins>+<Right>+<Up><F4><wait 100000>', { 'triangle.png': readFileSync(path) });
  const gained = rowStart(fitted.bits, 2, 21);
  for (let tries = 0; tries < 600 && !rowStart(await canvasBits(page), 2, 21).equals(gained); ++tries) await pause(100);
  assert.ok(rowStart(await canvasBits(page), 2, 21).equals(gained), 'row 2 says what the fit gained');
  // One undo step takes the fit back.
  await press(page, [['Control', 'z']]);
  assert.ok((await canvasBits(page)).equals(replay('<F3>triangle.png<Enter><Ins><Ins>+<Right>+<Up><F4><wait 100000><C-z>',
                                                   { 'triangle.png': readFileSync(path) }).bits));
  assert.deepEqual(problems, []);
  await page.close();
});

// What the page shows in the drawing area: the layer beneath and the screen over it, as the browser
// composites them, at the layer's resolution; counted are the pixels of the live attractor's colours (the
// first maps' reds, oranges and yellows, never the screen's grey) and the screen's lit pixels.
async function drawingAreaColours(page) {
  return page.evaluate(() => {
    const screen = document.getElementById('screen');
    const layer = document.getElementById('backdrop');
    const width = Math.round(screen.getBoundingClientRect().width * devicePixelRatio);
    const height = Math.round(screen.getBoundingClientRect().height * devicePixelRatio);
    const shown = Object.assign(document.createElement('canvas'), { width, height }).getContext('2d');
    shown.imageSmoothingEnabled = false;
    if (!layer.hidden) shown.drawImage(layer, 0, 0, width, height);
    shown.drawImage(screen, 0, 0, width, height);
    const top = Math.ceil(height * 16 / 200);
    const rgba = shown.getImageData(0, top, width, height - top).data;
    let attractor = 0, lit = 0;
    for (let at = 0; at < rgba.length; at += 4) {
      const [r, g, b] = [rgba[at], rgba[at + 1], rgba[at + 2]];
      if (r - b > 60 && r >= g) attractor += 1;
      if (r > 200 && r === g && g === b) lit += 1;
    }
    return { attractor, lit, pixels: width * (height - top) };
  });
}

test('live mode shows the attractor beneath the boxes and F2 again takes it away', async () => {
  const { page, problems } = await freshPage();
  await openFromComputer(page, join(temporaryFolder(), 'sierpinski.txt'), Sierpinski);
  await press(page, ['g', ...'sierpinski.txt', 'Enter']);
  const before = await drawingAreaColours(page);
  assert.equal(before.attractor, 0, 'boxes only');
  await press(page, ['F2']);
  await page.waitForFunction(() => BoxshapePage.livePictures > 0);
  const live = await drawingAreaColours(page);
  // The triangle covers about a third of its square, which takes most of the drawing area's height.
  assert.ok(live.attractor > live.pixels / 20, `the attractor shows: ${live.attractor} of ${live.pixels} pixels`);
  assert.ok(live.lit >= before.lit * 0.9, `the boxes stay over it: ${live.lit} lit pixels, ${before.lit} before`);
  assert.ok((await canvasBits(page)).equals(replay('gsierpinski.txt<Enter><F2>', { 'sierpinski.txt': Sierpinski }).bits),
            'the screen is the scripted driver\'s');
  // A box moved: the attractor follows.
  const shownBefore = await page.evaluate(() => BoxshapePage.livePictures);
  await press(page, ['ArrowLeft']);
  await page.waitForFunction((count) => BoxshapePage.livePictures > count, {}, shownBefore);
  await press(page, ['F2']);
  const after = await drawingAreaColours(page);
  assert.equal(after.attractor, 0, 'live mode off: boxes only');
  assert.ok((await canvasBits(page)).equals(
    replay('gsierpinski.txt<Enter><F2><Left><F2>', { 'sierpinski.txt': Sierpinski }).bits), 'the screen after');
  assert.deepEqual(problems, []);
  await page.close();
});

test('F9 plays the morph to a file of the folder in the live layer until a key, and leaves the drawing as it was', async () => {
  const { page, problems } = await freshPage();
  await openFromComputer(page, join(temporaryFolder(), 'sierpinski.txt'), Sierpinski);
  await press(page, ['g', ...'sierpinski.txt', 'Enter', 'F9', ...'examples/fern.box', 'Enter']);
  await page.waitForFunction(() => BoxshapePage.livePictures > 2);
  assert.ok((await drawingAreaColours(page)).attractor > 0, 'the morph shows beneath the boxes');
  await press(page, ['Escape']);
  await settle(page);
  assert.equal((await drawingAreaColours(page)).attractor, 0, 'live mode was off: boxes only again');
  // Back on the drawing with the next command, as in the scripted driver; a file that is not a drawing's
  // gets the editor's message.
  await press(page, ['ArrowLeft', 'F9', ...'nothing.box', 'Enter']);
  assert.ok((await canvasBits(page)).equals(
    replay('gsierpinski.txt<Enter><F9>fern.box<Enter><Esc><Left><F9>nothing.box<Enter>',
           { 'sierpinski.txt': Sierpinski, 'fern.box': readFileSync(join(ExampleFolder, 'fern.box')) }).bits));
  assert.deepEqual(problems, []);
  await page.close();
});

// One map that doubles: the orbit runs off to infinity.
const RunsOff = ' 2 \r\n 0 \r\n'
  + '   0.50000   0.00000   0.00000   0.50000   0.00000   0.00000   0.50000\r\n'
  + '   2.00000   0.00000   0.00000   2.00000   0.10000   0.10000   1.00000\r\n';

test('in live mode a set whose orbit runs off leaves the page answering its keys', async () => {
  const { page, problems } = await freshPage();
  await openFromComputer(page, join(temporaryFolder(), 'runs-off.txt'), RunsOff);
  await press(page, ['g', ...'runs-off.txt', 'Enter', 'F2']);
  await page.waitForFunction(() => BoxshapePage.livePictures > 0);
  await press(page, ['ArrowRight', 'ArrowUp']);
  assert.ok((await canvasBits(page)).equals(
    replay('gruns-off.txt<Enter><F2><Right><Up>', { 'runs-off.txt': RunsOff }).bits));
  assert.deepEqual(problems, []);
  await page.close();
});

// A PNG's chunks in order, each its type and data.
function pngChunks(bytes) {
  const chunks = [];
  for (let at = 8; at + 12 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    chunks.push({ type: bytes.toString('latin1', at + 4, at + 8), data: bytes.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return chunks;
}

// The size of a PNG file and the red channel of its pixels (a grey picture's grey), read by ImageMagick.
function pngFirstChannel(path) {
  const size = spawnSync('identify', ['-format', '%w %h', path], { encoding: 'latin1' });
  assert.equal(size.status, 0, `identify: ${size.stderr}`);
  const [width, height] = size.stdout.split(' ').map(Number);
  const red = spawnSync('convert', [path, '-channel', 'R', '-separate', '-depth', '8', 'gray:-'], { maxBuffer: 1 << 26 });
  assert.equal(red.status, 0, `convert: ${red.stderr}`);
  return { width, height, first: red.stdout };
}

// A zTXt chunk's keyword and text.
function compressedText(data) {
  const end = data.indexOf(0);
  assert.equal(data[end + 1], 0, 'compression method 0');
  return [data.toString('latin1', 0, end), inflateSync(data.subarray(end + 2)).toString('latin1')];
}

test('F8 on the page asks for no name: it points to the button at once, and the next key is a command', async () => {
  const { page, problems } = await freshPage();
  await press(page, ['F8', 'Insert']);
  assert.ok((await canvasBits(page)).equals(replay('<Ins>').bits));
  assert.deepEqual(problems, []);
  await page.close();
});

test('Save picture downloads the renderer\'s picture of the drawing, which boxshape-render draws again', async () => {
  const { page, problems } = await freshPage();
  await press(page, ['g', ...'examples/fern.box', 'Enter']);
  const downloads = temporaryFolder();
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id });
  await page.click('#picture-button');
  const downloaded = join(downloads, 'boxshape.png');
  // The page draws 207 million points on one thread: give it ample time on a slow machine.
  for (let tries = 0; tries < 3000 && !existsSync(downloaded); tries += 1) await pause(100);
  const png = readFileSync(downloaded);

  const chunks = pngChunks(png);
  assert.deepEqual(chunks.slice(0, 3).map((chunk) => chunk.type), ['IHDR', 'zTXt', 'zTXt']);
  const picture = pngFirstChannel(downloaded);
  assert.deepEqual([picture.width, picture.height], [1920, 1080]);
  const text = Object.fromEntries(chunks.filter((chunk) => chunk.type === 'zTXt').map((chunk) => compressedText(chunk.data)));
  assert.equal(text['boxshape-render settings'], '--size 1920x1080\n--mode density\n--gamma 2.2\n--brightness 1\n'
    + '--vibrancy 1\n--supersample 1\n--palette spectrum\n--seed 1\n--threads 1\n--density 100\n');
  const fern = readFileSync(join(ExampleFolder, 'fern.box'));
  const saved = replay('gfern.box<Enter>pfern.out<Enter>', { 'fern.box': fern });
  assert.equal(text['boxshape-render input'], readFileSync(join(saved.folder, 'fern.out'), 'latin1'));

  // boxshape-render reads the settings back and draws the same picture, pixel for pixel.
  const again = join(temporaryFolder(), 'again.png');
  const render = spawnSync(join(dirname(replayProgram), 'boxshape-render'), ['--from-png', downloaded, '-o', again]);
  assert.equal(render.status, 0, `boxshape-render: ${render.stderr}`);
  const rendered = pngFirstChannel(again);
  assert.deepEqual([rendered.width, rendered.height], [1920, 1080]);
  assert.ok(rendered.first.equals(picture.first), 'the same pixels');
  assert.ok(picture.first.some((value) => value > 200), 'the fern is drawn');
  assert.deepEqual(problems, []);
  await page.close();
});

// A page as a phone shows it: 390 x 844 CSS pixels, touch only.
async function phonePage() {
  const page = await newPage();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
  const problems = await openEditor(page, site.url);
  return { page, problems };
}

// The page's own line field: open, then typed into and sent with its Enter button.
async function typeInLineField(page, text) {
  await page.waitForSelector('#line-form:not([hidden])');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'line-input', 'the field takes the keyboard');
  await page.type('#line-input', text);
  await (await page.$('#line-form button[type=submit]')).tap();
  await settle(page);
}

const savedNumbers = (bytes) => Buffer.from(bytes).toString('latin1').trim().split(/\s+/).map(Number);

test('on a phone the lines the editor asks for are typed in the page\'s field', async () => {
  const { page, problems } = await phonePage();
  // Each row: the button that asks, the lines typed in the field, and the same as the scripted driver's keys.
  const cases = [
    ['Map…', ['0.5', '0.5', '90', '90', '0.75', '0.25'], '<F6>0.5<Enter>0.5<Enter>90<Enter>90<Enter>0.75<Enter>0.25<Enter>'],
    ['Scale by…', ['0.8'], '<F7>0.8<Enter>'],
    ['Shrink', [], '['],
  ];
  let script = '';
  for (const [label, lines, keys] of cases) {
    await tapButtons(page, [label]);
    for (const line of lines) await typeInLineField(page, line);
    script += keys;
    assert.ok((await canvasBits(page)).equals(replay(script).bits), label);
  }
  assert.ok(await page.$eval('#line-form', (form) => form.hidden), 'the field closes once no line is asked');
  assert.deepEqual(problems, []);
  await page.close();
});

test('on a phone Save keeps the drawing across a reload under a typed name, and a tapped file loads', async () => {
  const { page, problems } = await phonePage();
  await tapButtons(page, ['Shrink', 'Copy', 'Mirror ↔']);
  await (await page.$('#save-button')).tap();
  await typeInLineField(page, 'tree');
  const expected = replay('[c<F5>ptree<Enter>');
  const treeBytes = readFileSync(join(expected.folder, 'tree'));
  assert.ok((await canvasBits(page)).equals(expected.bits), 'saved as "p" saves');

  await page.reload();
  await page.waitForFunction(() => BoxshapePage.pictures > 0);
  await settle(page);
  const fern = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../examples/fern.box'));
  const files = { tree: treeBytes, 'fern.box': fern };
  // Each row: buttons tapped first, the file tapped, the answer to "g"'s question (none when the drawing is
  // unchanged), and the scripted driver's keys for all of it.
  const cases = [
    [['Turn left'], 'tree', 'y', 'lgy<Enter>tree<Enter>'],
    [[], 'examples/fern.box', null, 'gfern.box<Enter>'],
    [['Grow'], 'tree', 'n', ']gn<Enter>'],
  ];
  let script = '';
  for (const [labels, name, answer, keys] of cases) {
    await tapButtons(page, labels);
    const [file] = await page.$$(`xpath/.//aside[@id="files"]//span[text()="${name}"]`);
    assert.ok(file, `${name} is listed`);
    await file.tap();
    await settle(page);
    if (answer) await typeInLineField(page, answer);
    else assert.ok(await page.$eval('#line-form', (form) => form.hidden), 'no question');
    script += keys;
    assert.ok((await canvasBits(page)).equals(replay(script, files).bits), `${labels} then ${name}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('on a phone two fingers turn and scale a box about their middle, and one undo takes it all back', async () => {
  const { page, problems } = await phonePage();
  // Page points of world points, from the world window and drawing area the editor starts with.
  const frame = await page.evaluate(() => [0, 1, 2, 3].map((i) => [Module._WebStartWorld(i), Module._WebStartView(i)]));
  const [[x1, c1], [y1, r1], [x2, c2], [y2, r2]] = frame;
  const at = (x, y) => canvasPoint(page, c1 + (x - x1) * (c2 - c1) / (x2 - x1) - 0.5, r2 - (y - y1) * (r2 - r1) / (y2 - y1) - 0.5);
  const touch = async (type, points) => session.send('Input.dispatchTouchEvent', {
    type, touchPoints: (await Promise.all(points.map(([x, y]) => at(x, y)))).map((point, id) => ({ ...point, id })),
  });
  const session = await page.createCDPSession();
  // The unit square held across its middle; the fingers turn a quarter left and come half as far apart.
  await touch('touchStart', [[0.3, 0.5], [0.7, 0.5]]);
  for (let step = 1; step <= 4; step += 1) {
    const angle = step * Math.PI / 8, half = 0.2 * (1 - step / 8);
    await touch('touchMove', [[0.5 - half * Math.cos(angle), 0.5 - half * Math.sin(angle)],
                              [0.5 + half * Math.cos(angle), 0.5 + half * Math.sin(angle)]]);
  }
  await touch('touchEnd', []);
  await settle(page);
  await (await page.$('#save-button')).tap();
  await typeInLineField(page, 'turned');
  const saved = savedNumbers(await page.evaluate(() => Array.from(Module.FS.readFile('/drawings/turned'))));
  const wanted = [1, 0, 0, -0.5, 0.5, 0, 0.75, 0.25, 1];
  assert.equal(saved.length, wanted.length);
  saved.forEach((value, i) => assert.ok(Math.abs(value - wanted[i]) < 0.02, `number ${i + 1}: ${value} for ${wanted[i]}`));

  await tapButtons(page, ['Undo']);
  assert.ok((await canvasBits(page)).equals(replay('l<C-z>').bits), 'one undo: the box as it was');
  await tapButtons(page, ['Undo']);
  assert.ok((await canvasBits(page)).equals(replay('l<C-z><C-z>').bits), 'nothing more to undo');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a finger catches a corner from a finger\'s width away; the mouse from there catches nothing', async () => {
  // Each row: how the page is shown and driven, and the saved map after a drag from 16 CSS pixels right of
  // and above corner 3, 0.2 to the right.
  const cases = [
    ['touch', [1, 0, 1.2, 0, 0, 1, 0, 0, 1]],
    ['mouse', [1, 0, 1, 0, 0, 1, 0, 0, 1]],
  ];
  for (const [driver, wanted] of cases) {
    const { page, problems } = driver === 'touch' ? await phonePage() : await freshPage();
    const frame = await page.evaluate(() => [0, 1, 2, 3].map((i) => [Module._WebStartWorld(i), Module._WebStartView(i)]));
    const [[x1, c1], [y1, r1], [x2, c2], [y2, r2]] = frame;
    const at = (x, y) => canvasPoint(page, c1 + (x - x1) * (c2 - c1) / (x2 - x1) - 0.5, r2 - (y - y1) * (r2 - r1) / (y2 - y1) - 0.5);
    const corner = await at(1, 0), moved = await at(1.2, 0);
    const path = [0, 1, 2].map((step) => ({ x: corner.x + 16 + (moved.x - corner.x) * step / 2, y: corner.y - 16 }));
    if (driver === 'touch') {
      const session = await page.createCDPSession();
      const touch = (type, points) => session.send('Input.dispatchTouchEvent', { type, touchPoints: points.map((p) => ({ ...p, id: 0 })) });
      await touch('touchStart', [path[0]]);
      for (const point of path.slice(1)) await touch('touchMove', [point]);
      await touch('touchEnd', []);
    } else {
      await page.mouse.move(path[0].x, path[0].y);
      await page.mouse.down();
      for (const point of path.slice(1)) await page.mouse.move(point.x, point.y);
      await page.mouse.up();
    }
    await settle(page);
    await press(page, ['p', ...'reach', 'Enter']);
    const saved = savedNumbers(await page.evaluate(() => Array.from(Module.FS.readFile('/drawings/reach'))));
    assert.equal(saved.length, wanted.length, driver);
    saved.forEach((value, i) => assert.ok(Math.abs(value - wanted[i]) < 0.02, `${driver}, number ${i + 1}: ${value} for ${wanted[i]}`));
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test('F5 makes the mirror copy, not a reload; Space held for a pan is no command, let go alone it is one', async () => {
  const { page, problems } = await freshPage();
  const from = await canvasPoint(page, 300, 100), to = await canvasPoint(page, 340, 120);
  // Each row: what is done in the page, and the scripted driver's keys for it.
  const cases = [
    [async () => press(page, ['F5']), '<F5>'],
    [async () => {
      await page.keyboard.down(' ');
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y);
      await page.mouse.up();
      await page.keyboard.up(' ');
      await settle(page);
    }, '<MPress 300,100><Move 340,120><Release 340,120>'],
    [async () => press(page, [' ']), ' '],
  ];
  let script = '';
  for (const [act, keys] of cases) {
    await act();
    script += keys;
    assert.ok((await canvasBits(page)).equals(replay(script).bits), keys);
  }
  assert.equal(page.url(), site.url, 'no reload');
  assert.deepEqual(problems, []);
  await page.close();
});
