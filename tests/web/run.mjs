// The browser build, tested as a player's browser runs it: Debian's Chromium,
// headless, on a page served from this machine's loopback address.
//   1. plays a script in the page and compares the trace with the native
//      headless game's, byte for byte;
//   2. takes a screenshot and checks it shows a picture (not one flat colour);
//   3. reloads the page and checks the level the script reached was kept
//      (the player's data lives in IndexedDB);
//   4. times the first frame and the rope solver against native;
//   6. off a stage's recorded line, the Hint key's search runs in slices while
//      the page keeps drawing, and shows native's synchronous answer.
// usage: node tests/web/run.mjs ROOT NODE_MODULES_DIR
// Exits non-zero on any failure; closes with "N passed, N failed".
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const root = path.resolve(process.argv[2] || '.');
const nodeDir = path.resolve(process.argv[3] || path.join(root, 'build', 'web-node'));
const pageDir = path.join(root, 'build', 'web', 'bin');
const nativeGame = path.join(root, 'build', 'default', 'bin', 'knotwork');
const shotFile = path.join(root, 'build', 'web', 'screenshot.png');
const puppeteer = createRequire(path.join(nodeDir, 'package.json'))('puppeteer-core');

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) { passed++; console.log(`ok    ${what}`); }
  else { failed++; console.log(`FAIL  ${what}${detail ? `\n      ${detail}` : ''}`); }
}

// ---- the page, served from the loopback address ---------------------------

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.png': 'image/png' };
const solverPage = '<!doctype html><meta charset="utf-8"><script>var Module = { print: (t) => { window.kwSolver = t; } };' +
                   '</script><script src="solver_speed.js"></script>';
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  if (name === '/solver_speed.html') {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(solverPage);
    return;
  }
  const file = path.join(pageDir, name === '/' ? 'index.html' : name);
  if (!file.startsWith(pageDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                       'Cache-Control': 'no-store' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

// ---- the scripts ------------------------------------------------------------

const commonArgs = ['--seed', '7', '--screen', '540x960'];

// The first three levels won the way a player taps their stored solutions,
// with the success screen's Next between them (the house ad comes after the
// third), a dump after each level, then quit. The native game says which
// stage each level plays, so the script follows the level table as it is.
function solutionScript(levels) {
  let s = 'frames 2\ndump\n';
  for (let level = 1; level <= levels; level++) {
    const lines = nativeTrace(s + 'dump\n').trim().split('\n');
    const stage = JSON.parse(lines[lines.length - 1]).stage;
    const json = JSON.parse(fs.readFileSync(path.join(root, 'resources', `${stage}.json`), 'utf8'));
    for (const move of json.solution) {
      const [from, to] = move.split('>');
      s += `tap-rod ${from}\nframes 10\ntap-rod ${to}\nseconds 1.5\n`;
    }
    s += 'seconds 2\ndump\nclick Next\nseconds 3\ndump\n';
  }
  return s + 'quit\n';
}

// A level played one move off its recorded line (the first move that lands
// and is not the recorded first one), then left to settle; the script ends
// there, so the page goes on as a player's game.
function offTheLineScript(level) {
  const args = ['--seed', '7', '--screen', '540x960', '--level', String(level)];
  const start = 'frames 2\n';
  const lines = nativeTrace(start + 'dump\n', args).trim().split('\n');
  const first = JSON.parse(lines[lines.length - 1]);
  const json = JSON.parse(fs.readFileSync(path.join(root, 'resources', `${first.stage}.json`), 'utf8'));
  const rods = first.rods.map((r) => r.handles.length);
  for (let a = 0; a < rods.length; a++)
    for (let b = 0; b < rods.length; b++) {
      if (a === b || rods[a] === 0 || rods[b] >= 3 || `${a}>${b}` === json.solution[0]) continue;
      return { level, script: start + `tap-rod ${a}\nframes 10\ntap-rod ${b}\nseconds 4\ndump\n` };
    }
  throw new Error(`level ${level}: no move off the recorded line`);
}

function pageUrl(script, args) {
  const q = new URLSearchParams();
  for (const a of args) q.append('arg', a);
  q.set('trace', '1');
  q.set('script', script);
  return `${base}index.html?${q}`;
}

function nativeTrace(script, args = commonArgs) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'knotwork-web-native-'));
  try {
    fs.writeFileSync(path.join(dir, 'play.txt'), script);
    return execFileSync(nativeGame, ['--headless', '--data-dir', path.join(dir, 'data'), ...args,
                                     '--script', path.join(dir, 'play.txt'), '--trace', '-'],
                        { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// ---- the browser --------------------------------------------------------------

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'knotwork-web-chromium-'));
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync',
               // WebGL2 on the CPU (SwiftShader), as on a machine without a GPU.
               '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
               `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: process.env.KW_CHROMIUM || '/usr/bin/chromium',
  headless: false,  // --headless is among the flags, as given
  args: flags,
  ignoreDefaultArgs: ['--enable-automation'],
  defaultViewport: { width: 540, height: 960, deviceScaleFactor: 1 },
  userDataDir: profile,
  protocolTimeout: 120000,
});

async function waitFor(page, predicate, what, seconds, arg) {
  try {
    await page.waitForFunction(predicate, { timeout: seconds * 1000, polling: 50 }, arg);
    return true;
  } catch (e) {
    const log = await page.evaluate(() => (window.Module && Module.kwLog ? Module.kwLog.slice(-15) : [])).catch(() => []);
    check(false, what, `timed out after ${seconds} s; page log:\n      ${log.join('\n      ')}`);
    return false;
  }
}

const pageErrors = [];
let exitCode = 1;
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  page.on('console', (m) => { if (process.env.KW_WEB_VERBOSE) console.log(`page: ${m.text()}`); });

  // 1. The script in the page against the native game.
  const script = solutionScript(3);
  const t0 = Date.now();
  await page.goto(pageUrl(script, commonArgs), { waitUntil: 'load' });
  if (await waitFor(page, () => Module.kwExitStatus !== null, 'the scripted game ends in the page', 120)) {
    const run = await page.evaluate(() => ({ status: Module.kwExitStatus, trace: Module.kwTrace,
                                             first: Module.kwFirstFrameMs }));
    check(run.status === 0, 'the page game exits with status 0', `status ${run.status}`);
    const webText = run.trace.map((l) => l + '\n').join('');
    const nativeText = nativeTrace(script);
    const same = webText === nativeText;
    let detail = '';
    if (!same) {
      const a = webText.split('\n'), b = nativeText.split('\n');
      const i = a.findIndex((l, k) => l !== b[k]);
      detail = `first difference at line ${i + 1}:\n      web:    ${(a[i] || '').slice(0, 400)}\n      native: ${(b[i] || '').slice(0, 400)}`;
    }
    check(same, `trace in the browser equals the native headless trace (${nativeText.split('\n').length - 1} lines)`, detail);
    const last = run.trace.length ? JSON.parse(run.trace[run.trace.length - 1]) : {};
    const lines = run.trace.map((l) => JSON.parse(l));
    const won = [...new Set(lines.filter((l) => l.state === 'Result').map((l) => l.level))];
    check(won.join() === '1,2,3' && last.profileLevel === 4, 'the script won the first three levels',
          `won ${won.join()}, profile level ${last.profileLevel}`);
    console.log(`figure first_frame_ms ${run.first !== undefined ? run.first.toFixed(0) : 'none'} (page load to first drawn frame, headless Chromium)`);
  }
  // The page's copy of the data folder reaches IndexedDB before the reload.
  await page.evaluate(() => Module.kwFlush());
  const firstLast = JSON.parse((await page.evaluate(() => Module.kwTrace)).slice(-1)[0] || '{}');

  // The event log is a file of the data folder, which lives in IndexedDB.
  const events = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/data');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { resolve(null); return; }
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/data/events.jsonl');
      get.onsuccess = () => resolve(get.result ? new TextDecoder().decode(get.result.contents) : null);
      get.onerror = () => resolve(null);
    };
  }));
  check(events !== null && events.includes('game:level:3'),
        'the event log is kept in IndexedDB and holds the third level\'s events',
        events === null ? 'no /data/events.jsonl in IndexedDB' : events.slice(0, 200));

  // 2 and 3. Reload: the profile is read back from IndexedDB; a frame is drawn.
  await page.goto(pageUrl('frames 30\ndump\n', ['--screen', '540x960']), { waitUntil: 'load' });
  if (await waitFor(page, () => Module.kwTrace.length > 0 && Module.kwFirstFrameMs !== undefined,
                    'the reloaded page draws and dumps', 60)) {
    // A few more frames so the picture has settled.
    await new Promise((r) => setTimeout(r, 500));
    const line = JSON.parse(await page.evaluate(() => Module.kwTrace[Module.kwTrace.length - 1]));
    const key = Object.keys(line).find((k) => /profile/i.test(k) && /level/i.test(k));
    check(key && line[key] === firstLast[key] && line[key] > 1,
          `the level reached before the reload is kept (${key} ${line[key]}, before ${firstLast[key]})`);
    await page.screenshot({ path: shotFile });
    const stats = await page.evaluate(() => ({ w: Module.canvas.width, h: Module.canvas.height }));
    const pixels = await pictureSpread(page);
    check(pixels.distinct > 50 && pixels.spread > 20,
          `the screenshot is a picture, not a flat colour (${pixels.distinct} colours, luminance spread ${pixels.spread.toFixed(1)}, canvas ${stats.w}x${stats.h})`);
  }
  // 5. A player's page: the canvas fills the viewport in device pixels and
  // follows it when the window changes; the first tap unlocks the sound.
  await page.setViewport({ width: 360, height: 640, deviceScaleFactor: 2 });
  await page.goto(pageUrl('frames 2\n', []), { waitUntil: 'load' });
  if (await waitFor(page, () => Module.kwFirstFrameMs !== undefined && Module.kwTrace !== undefined,
                    'the player\'s page draws its first frame', 60)) {
    const canvasSize = () => page.evaluate(() => [Module.canvas.width, Module.canvas.height].join('x'));
    check(await canvasSize() === '720x1280', 'the canvas is the viewport in device pixels (360x640 at 2x)',
          `canvas ${await canvasSize()}`);
    await page.setViewport({ width: 500, height: 400, deviceScaleFactor: 2 });
    const followed = await page.waitForFunction(() => Module.canvas.width === 1000 && Module.canvas.height === 800,
                                                { timeout: 10000, polling: 50 }).then(() => true, () => false);
    check(followed, 'the canvas follows the viewport when it changes (500x400 at 2x)', `canvas ${await canvasSize()}`);
    const audio = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
    const before = await audio();
    await page.touchscreen.tap(250, 200);
    await page.mouse.click(250, 200);
    const unlocked = await page.waitForFunction(
      () => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === 'running',
      { timeout: 10000, polling: 50 }).then(() => true, () => false);
    // (Headless Chromium lets a page's audio start without a tap; a phone's
    // browser holds it until one, which the page's resume-on-tap covers.)
    check(unlocked, 'the sound plays after the first tap', `before ${before}, after ${await audio()}`);
  }

  // 6. A hint off the recorded line: the player's page works it out over
  // many frames (the page never waits for the whole search) and shows the
  // move the native game finds at once from the same stage.
  {
    const { script, level } = offTheLineScript(12);
    const args = ['--seed', '7', '--screen', '540x960', '--level', String(level)];
    const nativeLines = nativeTrace(script + 'hint\ndump\n', args).trim().split('\n');
    const nativeHint = JSON.parse(nativeLines[nativeLines.length - 1]).hint || {};
    await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1 });
    await page.goto(pageUrl(script, args), { waitUntil: 'load' });
    if (await waitFor(page, () => Module.kwTrace.length > 0 && Module.kwFirstFrameMs !== undefined,
                      'the hint page plays its script', 60)) {
      // The dump is the script's last line, but the script only hands the keys to the player
      // in the frame after it (a key before that is the script's and is dropped): let a few
      // frames pass first.
      await page.evaluate(() => new Promise((resolve) => {
        let n = 0;
        const tick = () => (++n >= 6 ? resolve() : requestAnimationFrame(tick));
        requestAnimationFrame(tick);
      }));
      await page.keyboard.press('h');
      const done = /^\[info\] (no )?hint .*after \d+ frames/;
      if (await waitFor(page, (re) => Module.kwLog.some((l) => new RegExp(re).test(l)), 'the page answers the hint key', 120,
                        done.source)) {
        const line = await page.evaluate((re) => Module.kwLog.find((l) => new RegExp(re).test(l)), done.source);
        const m = /hint (\S+) shown after (\d+) frames \(longest ([\d.]+) ms\)/.exec(line) || [];
        check(m[1] !== undefined && m[1] === nativeHint.move,
              `the page's hint off the line is native's (${nativeHint.move}, ${nativeHint.movesLeft} moves left)`,
              `page: ${line}`);
        check(Number(m[2]) > 10, `the page drew on while the hint was worked out (${m[2]} frames)`, `page: ${line}`);
        console.log(`figure hint_longest_frame_ms ${m[3]} over ${m[2]} frames (level ${level}, off the recorded line)`);
      }
    }
  }

  check(pageErrors.length === 0, 'no script errors in the page', pageErrors.join('; '));

  // 4. The rope solver in the page against native, on the same scenes.
  await page.goto(`${base}solver_speed.html`, { waitUntil: 'load' });
  if (await waitFor(page, () => window.kwSolver !== undefined, 'the solver benchmark runs in the page', 120)) {
    const web = JSON.parse(await page.evaluate(() => window.kwSolver));
    const native = JSON.parse(execFileSync(path.join(root, 'build', 'default', 'bench', 'web', 'solver_speed'),
                                           { encoding: 'utf8' }));
    for (const scene of Object.keys(native)) {
      check(web[scene] && web[scene].hash === native[scene].hash,
            `the solver in the page ends in native's state (${scene}, hash ${native[scene].hash})`,
            `page ${web[scene] && web[scene].hash}`);
      console.log(`figure solver_${scene} ${web[scene].us_step} us/step in the page, ${native[scene].us_step} native: ` +
                  `${(web[scene].us_step / native[scene].us_step).toFixed(2)}x`);
    }
  }
  exitCode = failed === 0 ? 0 : 1;
} catch (e) {
  check(false, 'the browser test ran', String(e && e.stack || e));
} finally {
  await browser.close().catch(() => {});
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

// The screenshot's colours, counted in the page from the PNG puppeteer wrote.
async function pictureSpread(page) {
  const data = fs.readFileSync(shotFile).toString('base64');
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, img.width, img.height).data;
    const seen = new Set();
    let lo = 255, hi = 0;
    for (let i = 0; i < px.length; i += 4 * 7) {
      seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
      const l = 0.2126 * px[i] + 0.7152 * px[i + 1] + 0.0722 * px[i + 2];
      lo = Math.min(lo, l);
      hi = Math.max(hi, l);
    }
    return { distinct: seen.size, spread: hi - lo };
  }, data);
}

const wasm = path.join(pageDir, 'knotwork-web.wasm');
if (fs.existsSync(wasm)) {
  const zlib = await import('node:zlib');
  const raw = fs.readFileSync(wasm);
  const gz = zlib.gzipSync(raw, { level: 9 }).length;
  console.log(`figure wasm ${(raw.length / 1048576).toFixed(2)} MB, gzipped ${(gz / 1048576).toFixed(2)} MB`);
}
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? exitCode : 1);
