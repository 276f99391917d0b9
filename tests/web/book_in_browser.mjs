// The web build in a real browser: Debian's chromium, driven by playwright-core, loads the page
// from a static server on 127.0.0.1 and plays the book's first steps as a child would.
//   node tests/web/book_in_browser.mjs [WEB_DIR [NATIVE_EXE]]
// WEB_DIR is the web preset's folder (build-web), NATIVE_EXE the desktop build's kelmo-book,
// whose headless screenshots are what the browser's frames are compared with. Screenshots of
// the browser go to WEB_DIR/test-shots/. Exits 0 when every check held.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { webHandler } from '../../tools/serve_web.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = resolve(process.argv[2] || join(root, 'build-web'));
const nativeExe = resolve(process.argv[3] || join(root, 'build/kelmo-book'));
const browserExe = process.env.CHROMIUM || '/usr/bin/chromium';
const shots = join(webDir, 'test-shots');
mkdirSync(shots, { recursive: true });

// Where the book's buttons and pieces are, in stage pixels (the viewport is the stage's size).
const STAGE = { width: 1024, height: 768 };
const STORY2_BUTTON = [263, 680];
const LEAF = [290, 500];
const PILE = [470, 590];
const TWO_LEAVES = [[400, 455], [640, 690]];
const STORY3_BUTTON = [428, 680];
const NEXT = [945, 690];
// A stroke over story 3 page 2's soil, which a mask uncovers where it passes.
const SCRATCH = [[250, 360], [500, 420]];
const SCRATCHED = [240, 340, 280, 100];  // x, y, w, h: the part of the page it uncovers

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ` (${detail})` : ''}`);
  if (!ok) failures++;
  return ok;
}

// --- the static server: the project's own, counting what it sends -------------------------
const serveWeb = webHandler(webDir);
const sent = [];  // [path, bytes on the wire, encoding]
const server = createServer((req, res) => {
  const writeHead = res.writeHead.bind(res);
  res.writeHead = (status, headers = {}) => {
    sent.push([req.url, Number(headers['Content-Length'] || 0), headers['Content-Encoding'] || '']);
    return writeHead(status, headers);
  };
  serveWeb(req, res);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${server.address().port}/`;

// --- the reference frames: the same screens from the desktop build's headless renderer ------
const refDir = mkdtempSync(join(tmpdir(), 'kelmo-web-ref-'));
execFileSync(nativeExe, ['--headless', '--script', '-'], {
  cwd: refDir,
  env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
  input: ['wait 2100', 'screenshot menu.png', `tap ${STORY2_BUTTON.join(',')}`, 'tick',
    'wait 3000', 'screenshot story2-page1.png', ''].join('\n'),
});
execFileSync(nativeExe, ['--headless', '--script', '-'], {
  cwd: refDir,
  env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
  input: ['wait 2100', `tap ${STORY3_BUTTON.join(',')}`, 'tick', 'wait 1500', `tap ${NEXT.join(',')}`,
    'tick', 'wait 2000', 'screenshot story3-page2.png',
    `drag ${SCRATCH[0].join(',')} to ${SCRATCH[1].join(',')} steps 10`, 'wait 1000',
    'screenshot story3-page2-scratched.png', ''].join('\n'),
});
execFileSync(nativeExe, ['--headless', '--lang', 'ja', '--script', '-'], {
  cwd: refDir,
  env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
  input: ['wait 3100', 'screenshot menu-ja.png', ''].join('\n'),
});

const browser = await chromium.launch({
  executablePath: browserExe,
  // Sound only after a touch, as a phone's browser has it, rather than as this browser guesses
  // from what the page has done before.
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--autoplay-policy=user-gesture-required'],
});
try {
  const context = await browser.newContext({ viewport: STAGE, hasTouch: true });
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push(`pageerror: ${e.message}`));

  await page.addInitScript(() => {
    // Headless chromium lets any page start sound; a phone's browser holds an audio context
    // suspended until the page has had a touch or a key. That policy, played here, on the
    // page's own input (this browser calls a page with a manifest active before any).
    let touched = false;
    for (const type of ['pointerdown', 'touchstart', 'keydown', 'mousedown'])
      addEventListener(type, (e) => { if (e.isTrusted) touched = true; }, true);
    const Native = window.AudioContext;
    window.AudioContext = class extends Native {
      constructor(...args) {
        super(...args);
        if (!touched) super.suspend();
      }
      resume() {
        return touched ? super.resume() : Promise.resolve();
      }
    };
    // The longest tasks of the main thread, for the figures.
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push(e.duration);
    }).observe({ type: 'longtask', buffered: true });
    // Every node that reaches the speakers also feeds an analyser, so the test hears the output.
    const connect = AudioNode.prototype.connect;
    window.__levels = [];
    AudioNode.prototype.connect = function (target, ...rest) {
      if (target instanceof AudioDestinationNode) {
        const ctx = target.context;
        if (!ctx.__analyser) {
          ctx.__analyser = ctx.createAnalyser();
          ctx.__analyser.fftSize = 2048;
          const buf = new Float32Array(2048);
          setInterval(() => {
            ctx.__analyser.getFloatTimeDomainData(buf);
            let peak = 0;
            for (const v of buf) peak = Math.max(peak, Math.abs(v));
            window.__levels.push(peak);
          }, 20);
        }
        connect.call(this, ctx.__analyser);
      }
      return connect.call(this, target, ...rest);
    };
  });

  const waitLine = async (pattern, ms, from = 0) => {
    const deadline = Date.now() + ms;
    for (;;) {
      const i = lines.findIndex((l, k) => k >= from && pattern.test(l));
      if (i >= 0) return lines[i];
      if (Date.now() > deadline) return null;
      await page.waitForTimeout(25);
    }
  };

  await page.goto(`${url}?trace=1`);
  await page.waitForSelector('#start:not(.loading)', { timeout: 60000 });
  const readyMs = await page.evaluate(() => performance.now());
  check(await page.isVisible('#start'), 'the first screen asks for a touch');
  check(await waitLine(/screen 1$/, 300) === null, 'the book waits for it: no screen before the touch');
  // The policy's suspension takes effect a moment after the context is made; then it holds.
  await page.waitForFunction(() => Module.SDL2?.audioContext?.state === 'suspended', null,
    { timeout: 3000 }).catch(() => {});
  await page.waitForTimeout(300);
  const stateBefore = await page.evaluate(() => Module.SDL2?.audioContext?.state);
  check(stateBefore === 'suspended', 'sound waits for the touch too', `audio context ${stateBefore}`);

  // Frame work timing, from the browser's main loop hooks.
  await page.evaluate(() => {
    window.__frames = [];
    let began = 0;
    Module.preMainLoop = () => { began = performance.now(); };
    Module.postMainLoop = () => { window.__frames.push([began, performance.now()]); };
  });

  const touchAt = await page.evaluate(() => performance.now());
  await page.tap('#start');
  check(await page.isHidden('#start'), 'the touch takes the start screen away');
  check(await waitLine(/^\d+ screen 1$/, 5000) !== null, 'the touch starts the logo');
  const menuLine = await waitLine(/^\d+ screen 11 mainMenu$/, 8000);
  check(menuLine !== null, 'the menu appears');
  check(await waitLine(/^\d+ play \S+ intro$/, 2000) !== null, 'the menu starts its greeting');
  const firstFrame = await page.evaluate(() => window.__frames[0]?.[1]);
  const stateAfter = await page.evaluate(() => Module.SDL2?.audioContext?.state);
  check(stateAfter === 'running', 'the audio context runs after the first touch', stateAfter);
  await page.waitForTimeout(600);
  const peak = await page.evaluate(() => Math.max(0, ...window.__levels.slice(-25)));
  check(peak > 0.01, 'the page sounds while the greeting plays', `peak ${peak.toFixed(3)}`);

  const menuShot = join(shots, 'menu.png');
  await page.screenshot({ path: menuShot });
  const firstVisitSent = sent.length;
  const longest = await page.evaluate(() => Math.max(0, ...window.__longTasks));

  var from = lines.length;
  await page.touchscreen.tap(...STORY2_BUTTON);
  check(await waitLine(/^\d+ screen \d+ histoire002$/, 5000, from) !== null,
    'a tap on story 2 opens its first page');
  await page.waitForTimeout(3000);
  const pageShot = join(shots, 'story2-page1.png');
  await page.screenshot({ path: pageShot });
  // A page of another shape: the stage follows it, stretched exactly on each axis.
  await page.setViewportSize({ width: 1280, height: 640 });
  await page.waitForTimeout(500);
  const wideShot = join(shots, 'story2-page1-1280x640.png');
  await page.screenshot({ path: wideShot });
  // Held upright, the book pauses under a picture that asks to turn the tablet, and goes on
  // when it is turned back.
  from = lines.length;
  check(!(await page.isVisible('#turn')), 'held across, no picture asks to turn the tablet');
  await page.setViewportSize({ width: 768, height: 1024 });
  await page.waitForTimeout(500);
  check(await page.isVisible('#turn'), 'held upright, a picture asks to turn the tablet');
  check(await waitLine(/^\d+ stopall$/, 3000, from) !== null, 'held upright, the book falls silent');
  await page.screenshot({ path: join(shots, 'story2-page1-upright.png') });
  await page.setViewportSize(STAGE);
  await page.waitForTimeout(500);
  check(!(await page.isVisible('#turn')), 'turned back, the picture goes');

  // A leaf dragged onto the pile with the mouse: the pile grows (its sound and log say so).
  from = lines.length;
  await page.mouse.move(...LEAF);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++)
    await page.mouse.move(LEAF[0] + ((PILE[0] - LEAF[0]) * i) / 10, LEAF[1] + ((PILE[1] - LEAF[1]) * i) / 10);
  await page.mouse.up();
  check(await waitLine(/^\d+ log hit$/, 3000, from) !== null, 'a leaf dropped on the pile grows it');

  // Two fingers, two leaves, both carried onto the pile at once: each finger is a point of
  // its own.
  from = lines.length;
  const cdp = await context.newCDPSession(page);
  const fingers = (t) => TWO_LEAVES.map(([x, y], id) => ({
    x: x + (PILE[0] - x) * t, y: y + (PILE[1] - y) * t, id: id + 1,
  }));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(0) });
  for (let i = 1; i <= 10; i++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(i / 10) });
    await page.waitForTimeout(20);
  }
  await page.waitForTimeout(100);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitForTimeout(300);
  const hits = lines.slice(from).filter((l) => /^\d+ log hit$/.test(l)).length;
  check(hits === 2, 'two fingers carry two leaves onto the pile', `${hits} reached it`);

  // 500 frames of story 2 page 1: the work of each frame, and the time between frames.
  await page.evaluate(() => { window.__frames = []; });
  await page.waitForFunction(() => window.__frames.length >= 501, null, { timeout: 120000 });
  const frames = await page.evaluate(() => window.__frames.slice(0, 501));
  const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[s.length >> 1]; };
  const work = median(frames.slice(1).map(([b, e]) => e - b));
  const period = median(frames.slice(1).map(([b], i) => b - frames[i][0]));

  // The tab hidden: the book falls silent, as a tablet's sent to the background. Headless
  // chromium never hides a tab, so the page is told so as a browser tells it.
  from = lines.length;
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  check(await waitLine(/^\d+ stopall$/, 3000, from) !== null, 'a hidden tab silences the book');
  await page.evaluate(() => {
    delete document.hidden;
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
    dispatchEvent(new FocusEvent('focus'));
  });

  // The phone's Back button, twice: the quit dialog, then the book closes and its start
  // screen comes back; Play opens the book again.
  from = lines.length;
  await page.evaluate(() => history.back());
  check(await waitLine(/^\d+ play \S+ quit$/, 3000, from) !== null, 'Back asks whether to quit');
  await page.waitForTimeout(300);
  await page.evaluate(() => history.back());
  await page.waitForSelector('#start:not(.hidden)', { timeout: 3000 }).catch(() => {});
  check(await page.isVisible('#start .play') && !(await page.isVisible('#closed')),
    'a second Back closes the book and shows its start screen');
  await page.tap('#start');
  await page.waitForSelector('#start:not(.loading)', { timeout: 60000 });
  from = lines.length;
  await page.tap('#start');
  check(await waitLine(/^\d+ screen 11 mainMenu$/, 8000, from) !== null, 'Play opens the book again');

  // Once its worker keeps the book, the book starts with the network gone.
  const kept = await page.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    return Boolean(reg.active);
  });
  check(kept, 'a service worker keeps the book');
  await context.setOffline(true);
  from = lines.length;
  await page.reload();
  const offlineReady = await page.waitForSelector('#start:not(.loading)', { timeout: 30000 })
    .then(() => true, () => false);
  if (offlineReady) await page.tap('#start');
  check(offlineReady && await waitLine(/^\d+ screen 11 mainMenu$/, 8000, from) !== null,
    'without the network the book starts and reaches its menu');
  await context.setOffline(false);

  // The browser's frames against the desktop build's, loosely: a small mean difference over a
  // coarse grid. The menu against story 2's page shows what a wrong screen scores.
  const score = await compareImages(context, [
    [menuShot, join(refDir, 'menu.png')],
    [pageShot, join(refDir, 'story2-page1.png')],
    [wideShot, join(refDir, 'story2-page1.png')],
    [menuShot, join(refDir, 'story2-page1.png')],
  ]);
  check(score[0] < 12, 'the menu looks as the desktop draws it', `difference ${score[0].toFixed(1)}`);
  check(score[1] < 12, 'story 2 page 1 looks as the desktop draws it', `difference ${score[1].toFixed(1)}`);
  check(score[2] < 12, 'in a 1280x640 page the stage is stretched to it',
    `difference ${score[2].toFixed(1)}`);
  check(score[3] > 30, 'the comparison tells two screens apart', `difference ${score[3].toFixed(1)}`);

  // The browser's languages are the book's: a German browser opens story 2 in German.
  const german = await browser.newContext({ viewport: STAGE, hasTouch: true, locale: 'de-DE' });
  const dePage = await german.newPage();
  const deLines = [];
  dePage.on('console', (m) => deLines.push(m.text()));
  await dePage.goto(`${url}?trace=1`);
  await dePage.waitForSelector('#start:not(.loading)', { timeout: 60000 });
  await dePage.click('#start');  // this one starts with the mouse
  for (let i = 0; i < 200 && !deLines.some((l) => / screen 11 mainMenu$/.test(l)); i++)
    await dePage.waitForTimeout(25);
  await dePage.touchscreen.tap(...STORY2_BUTTON);
  for (let i = 0; i < 200 && !deLines.some((l) => / log (de|en|fr)$/.test(l)); i++)
    await dePage.waitForTimeout(25);
  const language = deLines.find((l) => / log [a-z]{2}$/.test(l));
  check(/ log de$/.test(language || ''), 'a German browser reads the book in German', language);
  await german.close();

  // A Japanese browser fetches the Japanese font, and that one alone, and the menu draws its
  // title in it as the desktop does.
  const fontsBefore = sent.length;
  const japanese = await browser.newContext({ viewport: STAGE, hasTouch: true, locale: 'ja-JP' });
  const jaPage = await japanese.newPage();
  const jaLines = [];
  jaPage.on('console', (m) => jaLines.push(m.text()));
  await jaPage.goto(`${url}?trace=1`);
  await jaPage.waitForSelector('#start:not(.loading)', { timeout: 60000 });
  await jaPage.click('#start');
  for (let i = 0; i < 200 && !jaLines.some((l) => / screen 11 mainMenu$/.test(l)); i++)
    await jaPage.waitForTimeout(25);
  await jaPage.waitForTimeout(1000);
  const jaShot = join(shots, 'menu-ja.png');
  await jaPage.screenshot({ path: jaShot });
  await japanese.close();
  const fonts = (from, to) => sent.slice(from, to).map(([u]) => u).filter((u) => /kelmo-(ja|ko|zh)\./.test(u));
  check(fonts(0, firstVisitSent).length === 0, 'an English visit fetches no CJK font', fonts(0, firstVisitSent).join(' '));
  const jaFonts = fonts(fontsBefore);
  check(jaFonts.length === 1 && /kelmo-ja\./.test(jaFonts[0]), 'a Japanese visit fetches the Japanese font alone',
    jaFonts.join(' '));
  const [jaScore] = await compareImages(context, [[jaShot, join(refDir, 'menu-ja.png')]]);
  check(jaScore < 12, 'the Japanese menu looks as the desktop draws it', `difference ${jaScore.toFixed(1)}`);

  // A tablet's screen of two pixels to a CSS pixel: the stage is drawn at the screen's pixels.
  const sharp = await browser.newContext({ viewport: STAGE, deviceScaleFactor: 2, hasTouch: true });
  const sharpPage = await sharp.newPage();
  await sharpPage.goto(url);
  await sharpPage.waitForSelector('#start:not(.loading)', { timeout: 60000 });
  await sharpPage.tap('#start');
  await sharpPage.waitForTimeout(2500);
  const canvasSize = await sharpPage.evaluate(() => {
    const c = document.getElementById('canvas');
    return `${c.width}x${c.height}`;
  });
  check(canvasSize === '2048x1536', 'at a pixel ratio of 2 the canvas has the screen\'s pixels', canvasSize);
  await sharpPage.screenshot({ path: join(shots, 'menu-1024x768-ratio2.png') });
  await sharpPage.setViewportSize({ width: 768, height: 1024 });
  await sharpPage.waitForTimeout(500);
  await sharpPage.screenshot({ path: join(shots, 'menu-768x1024-ratio2.png') });
  check(await sharpPage.isVisible('#turn'), 'upright at a pixel ratio of 2, the picture asks to turn');
  await sharp.close();

  // Story 3 page 2 scratched: the mask is drawn on the GPU, nothing read back from it. Chromium's
  // default GL here reads every WebGL canvas back to composite it, and says so in its first
  // frames; through ANGLE's SwiftShader it reads none, so a read-back there is the book's.
  const angle = await chromium.launch({
    executablePath: browserExe,
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader'],
  });
  try {
    const masked = await angle.newPage({ viewport: STAGE, hasTouch: true });
    const maskedLines = [];
    masked.on('console', (m) => maskedLines.push(m.text()));
    await masked.addInitScript(() => {
      window.__readPixels = 0;
      for (const C of [WebGLRenderingContext, WebGL2RenderingContext]) {
        const read = C.prototype.readPixels;
        C.prototype.readPixels = function (...args) {
          window.__readPixels++;
          return read.apply(this, args);
        };
      }
    });
    await masked.goto(`${url}?trace=1`);
    await masked.waitForSelector('#start:not(.loading)', { timeout: 60000 });
    await masked.tap('#start');
    for (let i = 0; i < 320 && !maskedLines.some((l) => / screen 11 mainMenu$/.test(l)); i++)
      await masked.waitForTimeout(25);
    await masked.touchscreen.tap(...STORY3_BUTTON);
    await masked.waitForTimeout(1500);
    await masked.touchscreen.tap(...NEXT);
    await masked.waitForTimeout(2000);
    const unscratchedShot = join(shots, 'story3-page2.png');
    await masked.screenshot({ path: unscratchedShot });
    await masked.mouse.move(...SCRATCH[0]);
    await masked.mouse.down();
    for (let i = 1; i <= 10; i++) {
      await masked.mouse.move(SCRATCH[0][0] + ((SCRATCH[1][0] - SCRATCH[0][0]) * i) / 10,
        SCRATCH[0][1] + ((SCRATCH[1][1] - SCRATCH[0][1]) * i) / 10);
      await masked.waitForTimeout(30);
    }
    await masked.mouse.up();
    await masked.waitForTimeout(1000);
    const scratchedShot = join(shots, 'story3-page2-scratched.png');
    await masked.screenshot({ path: scratchedShot });
    const reads = await masked.evaluate(() => window.__readPixels);
    const stalls = maskedLines.filter((l) => /GPU stall due to ReadPixels/.test(l));
    check(maskedLines.some((l) => / screen \d+ histoire003$/.test(l)), 'story 3 opens');
    check(reads === 0 && stalls.length === 0, 'masked art is drawn with nothing read back from the GPU',
      `${reads} readPixels, ${stalls.length} stalls`);
    writeFileSync(join(shots, 'console-story3.log'), maskedLines.join('\n') + '\n');
  } finally {
    await angle.close();
  }
  const ref = (f) => join(refDir, f);
  const [scratchedScore, unscratchedScore, apartScore] = await compareImages(context, [
    [join(shots, 'story3-page2-scratched.png'), ref('story3-page2-scratched.png'), SCRATCHED],
    [join(shots, 'story3-page2.png'), ref('story3-page2.png'), SCRATCHED],
    [ref('story3-page2.png'), ref('story3-page2-scratched.png'), SCRATCHED],
  ]);
  check(unscratchedScore < 12, 'story 3 page 2 looks as the desktop draws it',
    `difference ${unscratchedScore.toFixed(1)}`);
  check(scratchedScore < 6, 'scratched soil shows what the desktop uncovers',
    `difference ${scratchedScore.toFixed(1)}`);
  check(apartScore > 12 && apartScore > 3 * scratchedScore, 'the comparison tells scratched soil from unscratched',
    `difference ${apartScore.toFixed(1)}`);
  // No long task (over 50 ms) at start, from the page's first byte to the menu, nor at any
  // story's first opening, tapped half a second after the menu appears as a child would: each
  // in a fresh visit, the tasks the browser itself reports. A task over it is named by its moment.
  // The one part of a task the book cannot shorten is a single platform call that the page
  // measures (its GL context, its audio context): the rest of that task is held to the bound,
  // and the call's own length is printed with the figures.
  const platformCalls = [];
  for (let n = 1; n <= 5; n++) {
    const visit = await browser.newContext({ viewport: STAGE, hasTouch: true });
    const vPage = await visit.newPage();
    const vLines = [];
    vPage.on('console', (m) => vLines.push([m.text(), Date.now()]));
    await vPage.addInitScript(() => {
      window.__tasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.__tasks.push([e.startTime, e.duration]);
      }).observe({ type: 'longtask', buffered: true });
    });
    const seen = async (pattern, ms) => {
      for (const until = Date.now() + ms; Date.now() < until; await vPage.waitForTimeout(25))
        if (vLines.some(([l]) => pattern.test(l))) return true;
      return false;
    };
    await vPage.goto(`${url}?trace=1`);
    await vPage.waitForSelector('#start:not(.loading)', { timeout: 60000 });
    const ready = await vPage.evaluate(() => performance.now());
    await vPage.tap('#start');
    const menu = await seen(/^\d+ screen 11 mainMenu$/, 8000);
    await vPage.waitForTimeout(500);
    const tapped = await vPage.evaluate(() => performance.now());
    await vPage.touchscreen.tap(100 + 164 * (n - 1), 680);
    const opened = await seen(new RegExp(`^\\d+ screen \\d+ histoire00${n}$`), 5000);
    await vPage.waitForTimeout(1500);
    const [tasks, calls] = await vPage.evaluate(() => [window.__tasks,
      performance.getEntriesByType('measure').filter((m) => m.name.startsWith('kelmo: '))
        .map((m) => [m.name.slice(7), m.startTime, m.duration])]);
    await visit.close();
    for (const [name, , d] of calls) platformCalls.push([name, d]);
    // A task's own work: what is left of it besides the platform calls it made.
    const own = ([t, d]) => d - calls.filter(([, s, cd]) => s >= t && s + cd <= t + d + 1)
      .reduce((sum, [, , cd]) => sum + cd, 0);
    const over = (from, to) => tasks.filter(([t, d]) => t >= from && t < to && own([t, d]) > 50)
      .map(([t, d]) => `${d.toFixed(0)} ms at ${t.toFixed(0)} ms`);
    const moment = (t) => (t < ready ? 'before the Play button' : 'after the touch, to the menu');
    const atStart = tasks.filter(([t, d]) => t < tapped && own([t, d]) > 50)
      .map(([t, d]) => `${d.toFixed(0)} ms ${moment(t)}`);
    check(menu && atStart.length === 0, `no task over 50 ms at start (visit ${n})`, atStart.join(', '));
    check(opened && over(tapped, Infinity).length === 0,
      `no task over 50 ms at story ${n}'s first opening`, over(tapped, Infinity).join(', '));
  }

  const errors = lines.filter((l) => /^pageerror|abort|exception/i.test(l));
  check(errors.length === 0, 'no error in the page', errors.join(' | '));

  // What the first visit sent: every file of the book compressed, as the browser took it.
  const firstVisit = sent.slice(0, firstVisitSent);
  const book = (ext) => firstVisit.find(([u]) => new RegExp(`^/kelmo-book\\.[0-9a-f]{12}\\.${ext}$`).test(u));
  for (const ext of ['js', 'wasm', 'data'])
    check(book(ext)?.[2] === 'br', `the book's .${ext} is sent compressed with brotli`, String(book(ext)?.[2]));
  const raw = (u) => { try { return statSync(join(webDir, u.replace(/^\//, '') || 'index.html')).size; } catch { return 0; } };
  const wire = firstVisit.reduce((n, [, b]) => n + b, 0);
  const whole = firstVisit.reduce((n, [u]) => n + raw(u.split('?')[0]), 0);
  const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;
  console.log('figures:');
  console.log(`  first visit: ${kb(wire)} sent for ${kb(whole)} of files`);
  for (const ext of ['js', 'wasm', 'data'])
    if (book(ext)) console.log(`  ${book(ext)[0]}: ${kb(raw(book(ext)[0]))} raw, ${kb(book(ext)[1])} sent`);
  console.log(`  navigation to the book ready for its touch: ${readyMs.toFixed(0)} ms`);
  console.log(`  touch to the first book frame: ${(firstFrame - touchAt).toFixed(0)} ms`);
  console.log(`  story 2 page 1, median over 500 frames: ${work.toFixed(2)} ms of work, ` +
    `${period.toFixed(2)} ms between frames`);
  console.log(`  longest task of the first visit: ${longest.toFixed(0)} ms`);
  for (const name of new Set(platformCalls.map(([name]) => name))) {
    const ds = platformCalls.filter(([k]) => k === name).map(([, d]) => d.toFixed(0));
    console.log(`  ${name}, one platform call, in five visits: ${ds.join(', ')} ms`);
  }
  writeFileSync(join(shots, 'console.log'), lines.join('\n') + '\n');

} finally {
  await browser.close();
  server.close();
  rmSync(refDir, { recursive: true, force: true });
}
console.log(failures ? `${failures} check(s) failed` : 'all checks held');
process.exit(failures ? 1 : 0);

// Mean absolute difference (0..255) of each pair of PNGs over a 64x48 grid, decoded by the
// browser itself; of the part [x, y, w, h] of the stage where a pair gives one.
async function compareImages(context, pairs) {
  const page = await context.newPage();
  const data = (f) => `data:image/png;base64,${readFileSync(f).toString('base64')}`;
  const result = await page.evaluate(async (pairs) => {
    const pixels = async (src, part) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      const c = new OffscreenCanvas(64, 48);
      const g = c.getContext('2d');
      g.imageSmoothingQuality = 'high';
      const [x, y, w, h] = part || [0, 0, 1024, 768];
      const s = img.naturalWidth / 1024, t = img.naturalHeight / 768;
      g.drawImage(img, x * s, y * t, w * s, h * t, 0, 0, 64, 48);
      return g.getImageData(0, 0, 64, 48).data;
    };
    const out = [];
    for (const [a, b, part] of pairs) {
      const [pa, pb] = [await pixels(a, part), await pixels(b, part)];
      let sum = 0, n = 0;
      for (let i = 0; i < pa.length; i += 4)
        for (let k = 0; k < 3; k++, n++) sum += Math.abs(pa[i + k] - pb[i + k]);
      out.push(sum / n);
    }
    return out;
  }, pairs.map(([a, b, part]) => [data(a), data(b), part]));
  await page.close();
  return result;
}
