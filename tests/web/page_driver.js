// Serving the built page and driving it in Debian's headless Chromium: shared by the page tests and the
// page benchmark.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

const MimeTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml', '.txt': 'text/plain; charset=utf-8',
};

// A static server for the site folder on a free port of 127.0.0.1; resolves to { url, close }.
export function serveSite(siteFolder) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    const file = join(siteFolder, path.endsWith('/') ? `${path}index.html` : path);
    try {
      const body = readFileSync(file);
      response.writeHead(200, { 'Content-Type': MimeTypes[extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => server.close(done)),
  })));
}

// Debian's Chromium, headless, in a fresh profile that is removed on close.
export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'boxshape-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', `--user-data-dir=${profile}`],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Loads the page and waits until the editor shows its first picture. problems collects console errors,
// uncaught exceptions and failed requests.
export async function openEditor(page, url, problems = []) {
  if (!page.boxshapeWatched) {
    page.on('console', (message) => { if (message.type() === 'error') problems.push(`console: ${message.text()}`); });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
    page.on('response', (response) => { if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`); });
    page.boxshapeWatched = true;
  }
  await page.goto(url);
  await page.waitForFunction(() => window.BoxshapePage && BoxshapePage.pictures > 0);
  return problems;
}

// Lets the editor take the keys pressed so far and show the result.
export async function settle(page) {
  const shown = () => page.evaluate(() => BoxshapePage.pictures);
  for (let before = -1, now = await shown(); before !== now; before = now, now = await shown()) {
    await new Promise((done) => setTimeout(done, 150));
  }
}

// Keys as puppeteer names them: a string of characters, or an array of names and characters.
export async function press(page, keys) {
  for (const key of typeof keys === 'string' ? Array.from(keys) : keys) {
    if (Array.isArray(key)) {  // a chord: modifiers, then the key
      for (const held of key.slice(0, -1)) await page.keyboard.down(held);
      await page.keyboard.press(key[key.length - 1]);
      for (const held of key.slice(0, -1).reverse()) await page.keyboard.up(held);
    } else {
      await page.keyboard.press(key);
    }
  }
  await settle(page);
}

// The canvas's 640 x 200 picture as the scripted driver's screen dump holds it: one bit a pixel, lit = 1.
export async function canvasBits(page) {
  const bytes = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const bits = new Array(canvas.width * canvas.height / 8).fill(0);
    for (let pixel = 0; pixel < canvas.width * canvas.height; pixel += 1) {
      if (rgba[pixel * 4] > 128) bits[pixel >> 3] |= 0x80 >> (pixel & 7);
    }
    return bits;
  });
  return Buffer.from(bytes);
}

// "Open a file…" with bytes written to path on the computer; waits until the file panel lists the file.
export async function openFromComputer(page, path, bytes) {
  writeFileSync(path, bytes);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
  await chooser.accept([path]);
  await page.waitForFunction((wanted) => Array.from(document.querySelectorAll('#saved li span'))
    .some((shown) => shown.textContent === wanted), {}, basename(path));
}
