// The web book as a parent on a tablet meets it: headless chromium at a pixel ratio of 2, and for
// the start, the link held to 10 Mbit/s and the processor slowed 4 times (the DevTools protocol).
//   node bench/web_tablet.mjs WEB_DIR [project|plain]
// `project` serves WEB_DIR with tools/serve_web.mjs (its encodings and cache lifetimes), `plain`
// as a bare static server does (every file raw). Needs the browser test's packages
// (cd tests/web && npm install). Prints one figure a line.
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { webHandler, TYPES } from '../tools/serve_web.mjs';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const webDir = resolve(process.argv[2] || 'build-web');
const mode = process.argv[3] || 'project';
const STAGE = { width: 1024, height: 768 };
const storyButton = (n) => [100 + 164 * (n - 1), 680];

const plain = (req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://host').pathname);
  const file = normalize(join(webDir, path === '/' ? 'index.html' : path));
  try {
    if (!file.startsWith(webDir + sep) || !statSync(file).isFile()) throw new Error();
  } catch {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream' });
  res.end(readFileSync(file));
};
const server = createServer(mode === 'plain' ? plain : webHandler(webDir));
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--enable-unsafe-swiftshader'],
});

// A fresh visitor's tablet: nothing cached, nothing installed.
// With `frames`, the page records each display frame's time: a page that asks for every frame is
// composited at every one, so the idle menu's figure is taken without it.
async function tablet({ slow = false, frames = false } = {}) {
  const context = await browser.newContext({ viewport: STAGE, deviceScaleFactor: 2, hasTouch: true });
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  await page.addInitScript((frames) => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push([e.startTime, e.duration]);
    }).observe({ type: 'longtask', buffered: true });
    // When each audio callback ran, and its buffer's length: a callback that comes later than a
    // buffer after the last leaves the output short.
    window.__audio = [];
    const processor = AudioContext.prototype.createScriptProcessor;
    AudioContext.prototype.createScriptProcessor = function (...args) {
      const node = processor.apply(this, args);
      node.addEventListener('audioprocess', () =>
        window.__audio.push([performance.now(), (1000 * node.bufferSize) / this.sampleRate]));
      return node;
    };
    window.__frames = [];
    const frame = (t) => { window.__frames.push(t); requestAnimationFrame(frame); };
    if (frames) requestAnimationFrame(frame);
  }, frames);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  let wire = 0;
  cdp.on('Network.loadingFinished', (e) => { wire += e.encodedDataLength; });
  if (slow) {
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 20, downloadThroughput: 10e6 / 8, uploadThroughput: 5e6 / 8,
    });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  }
  const waitLine = async (pattern, ms, from = 0) => {
    const until = Date.now() + ms;
    while (Date.now() < until) {
      if (lines.slice(from).some((l) => pattern.test(l))) return true;
      await page.waitForTimeout(20);
    }
    return false;
  };
  return { context, page, cdp, lines, waitLine, wire: () => wire };
}

const figures = [];
const say = (what, value) => { figures.push([what, value]); console.log(`${what}: ${value}`); };
const longest = (tasks, from = 0) => Math.max(0, ...tasks.filter(([t]) => t >= from).map(([, d]) => d));

try {
  // The start at 10 Mbit/s and 4x slower: the Play button usable, then the menu after a touch.
  {
    const t = await tablet({ slow: true });
    const started = Date.now();
    await t.page.goto(`${url}?trace=1`);
    await t.page.waitForSelector('#start:not(.loading)', { timeout: 120000 });
    const playable = Date.now() - started;
    const from = t.lines.length;
    await t.page.tap('#start');
    await t.waitLine(/ screen 11 mainMenu$/, 60000, from);
    const menu = Date.now() - started;
    say('bytes sent to the menu', `${(t.wire() / 1e6).toFixed(2)} MB`);
    say('Play usable at 10 Mbit/s, 4x CPU', `${playable} ms`);
    say('menu shown at 10 Mbit/s, 4x CPU (logo 2 s of it)', `${menu} ms`);
    say('longest task at start, 4x CPU', `${longest(await t.page.evaluate(() => window.__longTasks)).toFixed(0)} ms`);
    await t.context.close();
  }
  // The raw size of what was sent, for the same files.
  {
    const t = await tablet();
    const sizes = [];
    t.page.on('response', (r) => sizes.push(r.url()));
    await t.page.goto(`${url}?trace=1`);
    await t.page.waitForSelector('#start:not(.loading)', { timeout: 60000 });
    let raw = 0;
    for (const u of new Set(sizes)) {
      const path = new URL(u).pathname;
      try { raw += statSync(join(webDir, path === '/' ? 'index.html' : path)).size; } catch {}
    }
    say('bytes of those files, raw', `${(raw / 1e6).toFixed(2)} MB`);
    say('longest task at start, 1x CPU', `${longest(await t.page.evaluate(() => window.__longTasks)).toFixed(0)} ms`);
    // Idle: the menu once its greeting has ended, for 5 s.
    await t.page.tap('#start');
    await t.waitLine(/ end \S+ intro$/, 30000);
    await t.page.waitForTimeout(500);
    const busy = async () => (await t.cdp.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'TaskDuration').value;
    await t.cdp.send('Performance.enable');
    const b0 = await busy();
    await t.page.waitForTimeout(5000);
    const b1 = await busy();
    say('renderer busy on the idle, silent menu', `${((100 * (b1 - b0)) / 5).toFixed(2)} % of a core`);
    await t.context.close();
  }
  // Each story's first opening, at 1x: the longest gap between frames and the longest task.
  for (let n = 1; n <= 5; n++) {
    const t = await tablet({ frames: true });
    await t.page.goto(`${url}?trace=1`);
    await t.page.waitForSelector('#start:not(.loading)', { timeout: 60000 });
    await t.page.tap('#start');
    await t.waitLine(/ screen 11 mainMenu$/, 30000);
    await t.page.waitForTimeout(500);
    const at = await t.page.evaluate(() => performance.now());
    await t.page.touchscreen.tap(...storyButton(n));
    await t.page.waitForTimeout(2000);
    const [frames, tasks, audio] =
      await t.page.evaluate(() => [window.__frames, window.__longTasks, window.__audio]);
    const after = frames.filter((f) => f >= at);
    let gap = 0;
    for (let i = 1; i < after.length; i++) gap = Math.max(gap, after[i] - after[i - 1]);
    say(`story ${n} first opening: longest frame gap / task`,
      `${gap.toFixed(0)} ms / ${longest(tasks, at).toFixed(0)} ms`);
    const heard = audio.filter(([t]) => t >= at);
    let between = 0;
    for (let i = 1; i < heard.length; i++) between = Math.max(between, heard[i][0] - heard[i - 1][0]);
    say(`story ${n} first opening: audio callbacks, longest time between two / buffer`,
      heard.length ? `${heard.length}, ${between.toFixed(0)} ms / ${heard[0][1].toFixed(1)} ms` : 'none');
    await t.context.close();
  }
} finally {
  await browser.close();
  server.close();
}
