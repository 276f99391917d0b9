// The grown-ups' studio in a real browser: Debian's chromium, its fake microphone fed from a
// WAV file, records story 2's first text through the gate; the page is loaded again, and the
// recording, kept in the page's IndexedDB, plays on that page.
//   node tests/web/studio_in_browser.mjs [WEB_DIR]
// Exits 0 when every check held.
import { createServer } from 'node:http';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { webHandler } from '../../tools/serve_web.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = resolve(process.argv[2] || join(root, 'build-web'));
const voice = join(root, 'tests/fixtures/studio/voice.wav');
const browserExe = process.env.CHROMIUM || '/usr/bin/chromium';

// Stage points (the viewport is the stage): the menu's microphone, the gate's first answer
// (right with seed 2), the studio's story 2 page 1, its record button, the menu's story 2.
const MICRO = [952, 196];
const ANSWER1 = [332, 504];
const PAGE21 = [60, 122];
const RECORD = [536, 650];
const HOME = [60, 706];
const STORY2 = [263, 680];

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ` (${detail})` : ''}`);
  if (!ok) failures++;
  return ok;
}

const server = createServer(webHandler(webDir));
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${server.address().port}/?trace=1&seed=2`;

const browser = await chromium.launch({
  executablePath: browserExe,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-fake-ui-for-media-stream',
    '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${voice}`],
});
try {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 },
    hasTouch: true, permissions: ['microphone'] });
  const page = await context.newPage();
  const lines = [];
  const requests = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push(`pageerror: ${e.message}`));
  page.on('request', (r) => requests.push(r));

  const waitLine = async (pattern, ms) => {
    const deadline = Date.now() + ms;
    for (;;) {
      const line = lines.find((l) => pattern.test(l));
      if (line) return line;
      if (Date.now() > deadline) return null;
      await page.waitForTimeout(25);
    }
  };
  const open = async () => {
    lines.length = 0;
    await page.goto(url);
    await page.waitForSelector('#start:not(.loading)', { timeout: 60000 });
    await page.tap('#start');
    return check(await waitLine(/ screen 11 mainMenu$/, 15000) !== null, 'the main menu shows');
  };

  if (await open()) {
    await page.touchscreen.tap(...MICRO);
    await page.waitForTimeout(200);
    await page.touchscreen.tap(...ANSWER1);
    await page.waitForTimeout(300);
    await page.touchscreen.tap(...PAGE21);
    await page.waitForTimeout(200);
    await page.touchscreen.tap(...RECORD);
    check(await waitLine(/ record start 2 1 1$/, 5000) !== null, 'the studio records story 2 page 1');
    await page.waitForTimeout(2500);
    await page.touchscreen.tap(...RECORD);
    const saved = await waitLine(/ record (saved|discarded) 2 1 1/, 5000);
    const ms = Number((saved || '').match(/saved 2 1 1 (\d+)$/)?.[1] || 0);
    check(ms >= 1500, 'the fake microphone was heard and the recording kept', saved || 'no line');
    await page.touchscreen.tap(...HOME);
    // The copy into IndexedDB is asynchronous: give it a moment before the page goes.
    await page.waitForTimeout(1000);

    if (await open()) {
      await page.touchscreen.tap(...STORY2);
      check(await waitLine(/ narration 2 1 1$/, 5000) !== null,
        'after a reload the recording plays on its page');
    }
  }
  const away = requests.filter((r) => !r.url().startsWith('http://127.0.0.1:'));
  check(away.length === 0, 'no request leaves the page\'s own server', away.map((r) => r.url()).join(' '));
  const errors = lines.filter((l) => l.startsWith('pageerror'));
  check(errors.length === 0, 'no error on the page', errors.join('; '));
} finally {
  await browser.close();
  server.close();
}
process.exit(failures ? 1 : 0);
