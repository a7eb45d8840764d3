// Plays the browser build in headless Chromium at a phone's viewport, by touch, reading the game
// through the page's state dump. Usage: node play-test.mjs [WWW_DIR] (default build/web/www).
// Prints one line per check and "N passed, N failed"; the exit status is 1 if any failed.
import { spawn, execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import path from "node:path";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const www = path.resolve(process.argv[2] || path.join(root, "build/web/www"));
const kSeed = 7;
// A drawn frame through SwiftShader on a busy 2-core machine can take 100 ms and more; the
// game caps its step at 0.1 s, so a slow page plays slower than real time, never differently.
const kRunTimeoutMs = 300000;

let passed = 0, failed = 0;
function check(name, ok, detail = "") {
  if (ok) passed++; else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
  return ok;
}

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn(path.join(root, "tools/serve-web.py"), [www, "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
    server.on("error", reject);
    server.on("exit", code => reject(new Error("serve-web.py ended with " + code)));
    server.stdout.once("data", line => {
      const m = /http:\/\/\S+/.exec(String(line));
      if (m) resolve({ server, url: m[0] }); else reject(new Error("no address from serve-web.py: " + line));
    });
  });
}

const find = (dump, p) => dump.objects.find(o => o.path === p);
const component = (object, type) => object && object.components.find(c => c.type === type);
const byId = dump => new Map(dump.objects.map(o => [o.id, o]));
// The one treatment controller moves from station to station with its patient.
const treatment = dump => dump.objects.find(o => component(o, "InteractionHandler"));

async function main() {
  const { server, url } = await startServer();
  const browser = await chromium.launch({
    executablePath: execFileSync("sh", ["-c", "command -v chromium"]).toString().trim(),
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-sandbox",
           "--autoplay-policy=user-gesture-required"],
  });
  try {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                               hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", e => errors.push(e.message));
    page.on("console", m => { if (m.type() === "error") errors.push(m.text()); });
    const cdp = await context.newCDPSession(page);
    // One finger, in CSS pixels, as a phone's touch screen sends it.
    const touch = (type, x, y) => cdp.send("Input.dispatchTouchEvent",
      { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] });
    async function drag(x0, y, dx, ms) {
      const steps = Math.max(2, Math.round(ms / 25));
      await touch("touchStart", x0, y);
      for (let i = 1; i <= steps; i++) {
        await page.waitForTimeout(ms / steps);
        await touch("touchMove", x0 + dx * i / steps, y);
      }
      await touch("touchEnd", x0 + dx, y);
    }
    const state = () => page.evaluate(() => window.gameState());
    async function waitFor(what, test, timeoutMs = kRunTimeoutMs, everyMs = 250) {
      const until = Date.now() + timeoutMs;
      for (;;) {
        const dump = await state();
        const result = test(dump);
        if (result) return { dump, result };
        if (Date.now() > until) return { dump, result: null, what };
        await page.waitForTimeout(everyMs);
      }
    }

    // The page loads and draws.
    const started = Date.now();
    await page.goto(`${url}?seed=${kSeed}`);
    await page.waitForFunction(() => window.gameReady === true && window.firstFrameMs !== undefined, null,
                               { timeout: 120000 });
    const firstFrame = await page.evaluate(() => window.firstFrameMs);
    const layout = await page.evaluate(() => {
      const c = document.getElementById("canvas");
      return { cssW: c.clientWidth, cssH: c.clientHeight, w: c.width, h: c.height,
               error: getComputedStyle(document.getElementById("error")).display };
    });
    check("the page loads and draws its first frame", layout.error === "none",
          `${firstFrame.toFixed(0)} ms after navigation (${Date.now() - started} ms in the test)`);
    check("the canvas fills the phone's viewport at pixel ratio 2", layout.cssW === 390 && layout.cssH === 844 &&
          layout.w === 780 && layout.h === 1688, `${layout.cssW}x${layout.cssH} css, ${layout.w}x${layout.h} pixels`);
    let dump = await state();
    check("the state dump reads a playing run", component(find(dump, "GameManager"), "GameManager")?.gameState === "Playing");

    // A drag to the right steers the avatar right, one to the left back left.
    const x0 = find(dump, "Player").position[0];
    await drag(120, 600, 150, 700);
    await page.waitForTimeout(300);
    const x1 = find(await state(), "Player").position[0];
    await drag(270, 600, -150, 700);
    await page.waitForTimeout(300);
    const x2 = find(await state(), "Player").position[0];
    check("a touch drag steers the avatar", x1 > x0 + 0.2 && x2 < x1 - 0.2,
          `x ${x0.toFixed(2)} -> ${x1.toFixed(2)} -> ${x2.toFixed(2)}`);
    const audio = await page.evaluate(() => window.gameAudioState());
    check("sound runs after the first touch", audio === "running", `audio context ${audio}`);

    // At the first station the hand follows the finger: pushed to one edge it cups a spot off the
    // middle line, which a hand left alone never reaches.
    let r = await waitFor("the hand-over", d => component(treatment(d), "InteractionHandler")?.massageStarted);
    if (check("the run reaches a treatment station", r.result, r.result ? "" : "no hand-over")) {
      let x = 40;
      const cupped = () => {
        const d = r.dump, ids = byId(d);
        const patient = find(d, treatment(d).path + "/Patient");
        return d.objects.filter(o => {
          const spot = component(o, "CupPoints");
          if (!spot || !spot.meshRen || Math.abs(o.position[0] - patient.position[0]) < 0.1) return false;
          const mesh = component(ids.get(spot.meshRen.id), "MeshRenderer");
          return mesh && mesh.enabled !== false;
        }).length;
      };
      await touch("touchStart", x, 600);
      const until = Date.now() + 60000;
      let count = 0;
      for (let step = 1; Date.now() < until; step++) {
        // Keep the finger moving right so the hand keeps pressing against its right edge.
        x = x >= 370 ? 40 : x + 6;
        if (x === 40) { await touch("touchEnd", 370, 600); await touch("touchStart", x, 600); }
        else await touch("touchMove", x, 600);
        await page.waitForTimeout(40);
        // The hand steers by how far the finger moved since the last frame: a frame that sees no
        // move lets it drift back. Reading the whole state takes longer than a frame on a loaded
        // machine, so it is read between moves only now and then.
        if (step % 6) continue;
        r.dump = await state();
        count = cupped();
        if (count > 0 || !component(treatment(r.dump), "InteractionHandler").massageStarted) break;
      }
      await touch("touchEnd", x, 600);
      // A cup shows once its placing has played out: read the spots after the station is left.
      const after = await waitFor("the station's end", d => component(find(d, "GameManager"), "GameManager").curInterInd >= 1, 120000);
      r.dump = after.dump;
      count = cupped();
      const hand = component(treatment(r.dump), "InteractionHandler");
      const ids = byId(r.dump);
      const spots = r.dump.objects.filter(o => component(o, "CupPoints")).map(o => {
        const spot = component(o, "CupPoints");
        const mesh = spot.meshRen && component(ids.get(spot.meshRen.id), "MeshRenderer");
        return `${o.position[0].toFixed(2)}:${mesh ? (mesh.enabled !== false ? "cup" : "-") : "?"}`;
      }).join(" ");
      check("a cup is placed by touch on a spot off the middle line", count > 0,
            `${count} such spots cupped; hand at x ${hand.pos[0].toFixed(2)}, z ${hand.pos[2].toFixed(2)}; spots ${spots}`);
    }

    // The run ends at the end wall and the success panel fades in; Next starts a fresh run.
    r = await waitFor("the success panel", d => {
      const gm = component(find(d, "GameManager"), "GameManager");
      const panel = find(d, "ResultPanels/SuccessPanel");
      return gm?.gameState === "Completed" && panel?.active && component(panel, "CanvasGroup").alpha > 0.99;
    });
    const fps = await page.evaluate(() => { const d = window.gameState(); return d.frame / (performance.now() - window.firstFrameMs) * 1000; });
    const [frameMs, frames] = await page.evaluate(() => window.gameFrameTime());
    check("the run reaches the result panel", r.result,
          `after ${r.dump.time.toFixed(1)} s of game time, ${fps.toFixed(1)} fps, C++ ${frameMs.toFixed(2)} ms per frame over ${frames} frames`);
    if (r.result) {
      const rect = await page.evaluate(() => window.gameButtonRect("Next"));
      const size = await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").clientWidth]);
      const scale = size[0] / size[1];
      const tapX = (rect[0] + rect[2]) / 2 / scale, tapY = 844 - (rect[1] + rect[3]) / 2 / scale;
      await touch("touchStart", tapX, tapY);
      await page.waitForTimeout(100);
      await touch("touchEnd", tapX, tapY);
      r = await waitFor("a fresh run", d => {
        const gm = component(find(d, "GameManager"), "GameManager");
        return gm?.gameState === "Playing" && !find(d, "ResultPanels/SuccessPanel").active &&
               find(d, "Player").position[2] < 20;
      }, 30000);
      check("a tap on Next starts a fresh run", r.result, r.result ? "" : `state ${component(find(r.dump, "GameManager"), "GameManager")?.gameState}`);
    }
    await page.screenshot({ path: path.join(www, "..", "play-test-last.png") });
    check("the page logged no errors", errors.length === 0, errors.slice(0, 3).join(" | "));
  } finally {
    await browser.close();
    server.kill();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch(e => { console.log("FAIL the play test could not run: " + e.message); console.log(`${passed} passed, ${failed + 1} failed`); process.exit(1); });
