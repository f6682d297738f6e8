// Plotting speed in the web page: points a second of the editor's plotting loop in headless Chromium, and
// how often the canvas is refreshed meanwhile. Compare with boxshape_bench's RenderBench on the same machine.
// Then live mode: redraws of the live attractor a second while a box of the fern is dragged round and round.
// Run after scripts/build-web.sh and npm ci in tests/web: node bench/page_bench.js build-web/site [SECONDS]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serveSite, launchChromium, openEditor, press, openFromComputer } from '../tests/web/page_driver.js';

const Drawings = {
  Sierpinski: ' 3 \r\n 0 \r\n'
    + '   0.50000   0.00000   0.00000   0.50000   0.00000   0.00000   0.33333\r\n'
    + '   0.50000   0.00000   0.00000   0.50000   0.50000   0.00000   0.66667\r\n'
    + '   0.50000   0.00000   0.00000   0.50000   0.25000   0.50000   1.00000\r\n',
  // The classic fern shrunk by ten and moved so that it stands in the world window, as in plot_bench.cpp.
  Fern: ' 4 \r\n 0 \r\n'
    + '   0.00000   0.00000   0.00000   0.16000   0.60000   0.00000   0.01000\r\n'
    + '   0.85000   0.04000  -0.04000   0.85000   0.09000   0.18400   0.86000\r\n'
    + '   0.20000  -0.26000   0.23000   0.22000   0.48000   0.02200   0.93000\r\n'
    + '  -0.15000   0.28000   0.26000   0.24000   0.69000  -0.11200   1.00000\r\n',
};

// Live mode on the fern, its last box dragged in circles for the measured seconds: the live attractors the
// page shows a second, and the points each one plays by then. The press is the browser's own; the moves are
// sent from within the page as fast as its timers run, so that the editor, not the driver, sets the pace.
async function dragLive(page) {
  await press(page, ['g', ...'Fern', 'Enter', 'F2']);
  await page.waitForFunction(() => BoxshapePage.livePictures > 0);
  const box = await (await page.$('#screen')).boundingBox();
  // The last box's middle, the unit square's (0.5, 0.5) under its map, in the world window x 0-1.333, y 0-1
  // that the drawing area's pixels x 0-639, y 16-199 show.
  const centre = { x: box.x + (0.755 / 1.333333 * 639 + 0.5) * box.width / 640,
                   y: box.y + (199 - 0.138 * 183 + 0.5) * box.height / 200 };
  await page.mouse.move(centre.x, centre.y);
  await page.mouse.down();
  const seen = await page.evaluate(async (x, y, milliseconds) => {
    const canvas = document.getElementById('screen');
    const radius = canvas.getBoundingClientRect().width / 32;
    const start = { pictures: BoxshapePage.livePictures, time: performance.now() };
    let moves = 0;
    await new Promise((done) => {
      const mover = setInterval(() => {
        const angle = moves * 0.2;
        moves += 1;
        canvas.dispatchEvent(new PointerEvent('pointermove', { bubbles: true, pointerId: 1, isPrimary: true,
          clientX: x + radius * Math.sin(angle), clientY: y + radius * (1 - Math.cos(angle)) }));
        if (performance.now() - start.time >= milliseconds) {
          clearInterval(mover);
          done();
        }
      }, 0);
    });
    const seconds = (performance.now() - start.time) / 1000;
    return { redraws: (BoxshapePage.livePictures - start.pictures) / seconds, moves: moves / seconds, seconds,
             points: Module._WebLivePoints() };
  }, centre.x, centre.y, seconds * 1000);
  await page.mouse.up();
  console.log(`Live fern dragged: ${seen.redraws.toFixed(1)} redraws/s over ${seen.seconds.toFixed(1)} s, `
    + `${seen.moves.toFixed(0)} pointer moves/s, ${seen.points} points a redraw at the end`);
}

// "Save picture" of the fern, 1920 x 1080 at density 100: from the click to the picture drawn (handed to the
// browser), and to the PNG encoded and offered.
async function savePicture(page) {
  await page.evaluate(() => {
    const offer = BoxshapePage.offerPicture;
    BoxshapePage.offerPicture = async (...picture) => {
      window.pictureDrawn = performance.now();
      const result = await offer(...picture);
      window.pictureOffered = performance.now();
      return result;
    };
  });
  await press(page, ['g', ...'examples/fern.box', 'Enter']);
  const clicked = await page.evaluate(() => { document.getElementById('picture-button').click(); return performance.now(); });
  await page.waitForFunction(() => window.pictureOffered, { timeout: 120000 });
  const [drawn, offered] = await page.evaluate(() => [window.pictureDrawn, window.pictureOffered]);
  console.log(`Save picture, fern, 1920 x 1080, density 100: drawn in ${((drawn - clicked) / 1000).toFixed(2)} s, `
    + `offered as a PNG after ${((offered - clicked) / 1000).toFixed(2)} s`);
}

const siteFolder = resolve(process.argv[2] || 'build-web/site');
const seconds = Number(process.argv[3] || 5);
const site = await serveSite(siteFolder);
const browser = await launchChromium();
const folder = mkdtempSync(join(tmpdir(), 'boxshape-page-bench-'));
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 700 });
  await openEditor(page, site.url);
  // Counted meanwhile: the browser's frames, and the editor's turns given to the browser, at each of which a
  // changed picture is drawn first.
  await page.evaluate(() => {
    window.frameCount = 0;
    window.turnCount = 0;
    const count = () => { window.frameCount += 1; requestAnimationFrame(count); };
    requestAnimationFrame(count);
    const yieldTurn = BoxshapePage.yieldTurn;
    BoxshapePage.yieldTurn = () => { window.turnCount += 1; return yieldTurn(); };
  });
  const sample = () => page.evaluate(() => ({
    points: Module._WebPollCount(), pictures: BoxshapePage.pictures, frames: window.frameCount,
    turns: window.turnCount, time: performance.now(),
  }));
  const rate = (from, to, key) => (to[key] - from[key]) / ((to.time - from.time) / 1000);
  for (const [name, text] of Object.entries(Drawings)) {
    await openFromComputer(page, join(folder, name), text);
    await press(page, ['g', ...name, 'Enter']);
    const start = await sample();
    await page.keyboard.press('f');
    await new Promise((done) => setTimeout(done, 500));
    const filling = await sample();
    await new Promise((done) => setTimeout(done, seconds * 1000));
    const end = await sample();
    await press(page, ' ');
    console.log(`${name}: ${(rate(filling, end, 'points') / 1e6).toFixed(1)} M points/s over `
      + `${((end.time - filling.time) / 1000).toFixed(1)} s; ${rate(filling, end, 'turns').toFixed(0)} turns/s, `
      + `${rate(filling, end, 'frames').toFixed(0)} browser frames/s; `
      + `${rate(start, filling, 'pictures').toFixed(0)} pictures/s while the attractor fills in (first 0.5 s)`);
  }
  await dragLive(page);
  await savePicture(page);
} finally {
  await browser.close();
  await site.close();
  rmSync(folder, { recursive: true, force: true });
}
