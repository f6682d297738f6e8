// Plotting speed in the web page: points a second of the editor's plotting loop in headless Chromium, and
// how often the canvas is refreshed meanwhile. Compare with boxshape_bench's RenderBench on the same machine.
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
} finally {
  await browser.close();
  await site.close();
  rmSync(folder, { recursive: true, force: true });
}
