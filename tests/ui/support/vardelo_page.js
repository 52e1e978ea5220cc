// Page object: the browser tests read like what a user does with the window.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { before, after } from 'node:test';
import { launch } from './browser.js';
import { startStaticServer } from './static_server.js';

const here = path.dirname(fileURLToPath(import.meta.url));
export const UI_DIR = path.resolve(here, '../../../ui');
export const ARTIFACTS = path.resolve(here, '../artifacts');
const AXE = fs.readFileSync(path.resolve(here, '../node_modules/axe-core/axe.min.js'), 'utf8');

export class VardeloPage {
  // `routine`: let the background routine and the update checks run (off by default, so that
  // their timers never fire in the middle of another screen's test).
  static async open(url, { cfg = null, width = 1060, height = 720, speed = 0.15, reducedMotion = 'no-preference', routine = false } = {}) {
    const b = await launch({ width, height, reducedMotion });
    const page = b.ctx.pages()[0] || (await b.ctx.newPage());
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.addInitScript(
      ({ seed, speed: s, quiet }) => {
        window.KX_DEMO_SPEED = s;
        window.KX_DEMO_NO_ROUTINE = quiet;
        // Seed the demo's settings once per tab, as if an earlier run had saved them.
        if (!sessionStorage.getItem('kx-seeded')) {
          sessionStorage.setItem('kx-seeded', '1');
          localStorage.removeItem('kx-demo');
          if (seed) localStorage.setItem('kx-demo', seed);
        }
      },
      { seed: cfg ? JSON.stringify(cfg) : null, speed, quiet: !routine },
    );
    const vp = new VardeloPage(b, page, errors);
    await page.goto(url);
    await page.waitForSelector('html[data-ready]');
    return vp;
  }

  constructor(browser, page, errors) {
    this.browser = browser;
    this.page = page;
    this.errors = errors;
  }

  close() {
    return this.browser.close();
  }

  // ---- what the user sees
  heading() {
    return this.page.locator('h1').first().innerText();
  }
  theme() {
    return this.page.evaluate(() => (document.getElementById('win').classList.contains('light') ? 'light' : 'dark'));
  }
  async isWelcome() {
    return (await this.page.locator('.door h1').count()) > 0 && (await this.page.locator('.door h1').innerText()) === 'Bienvenido a Vorquel Vardelo';
  }
  hasNavigation() {
    return this.page.locator('nav.nav').count().then((n) => n > 0);
  }
  currentScreen() {
    return this.page.evaluate(() => {
      const on = document.querySelector('.nav-item[aria-current="page"]');
      return on ? on.dataset.go : null;
    });
  }
  linkError() {
    return this.page.locator('#lk-err').innerText();
  }
  toasts() {
    return this.page.locator('.toast').allInnerTexts();
  }
  async waitForToast(text) {
    await this.page.locator('.toast', { hasText: text }).first().waitFor();
  }
  serviceRow() {
    return this.page.locator('.svc-txt').innerText();
  }
  gaugeNumber() {
    return this.page.locator('#gauge-num').innerText().then(Number);
  }
  gaugeTotal() {
    return this.page.locator('#gauge').getAttribute('data-total').then((t) => (t === '' ? null : Number(t)));
  }
  navWidth() {
    return this.page.locator('nav.nav').evaluate((n) => n.getBoundingClientRect().width);
  }
  toggleVisible() {
    return this.page.locator('.nav-toggle').isVisible();
  }

  // ---- the demo back end's view of the machine
  tray() {
    return this.page.evaluate(() => window.kxDemo.state.tray);
  }
  stored() {
    return this.page.evaluate(() => JSON.parse(localStorage.getItem('kx-demo') || 'null'));
  }
  hostCalls() {
    return this.page.evaluate(() => window.kxDemo.state.calls.slice());
  }

  // ---- what the user does
  useFree() {
    return this.page.getByRole('button', { name: /Usar gratis/ }).click();
  }
  chooseCustomer() {
    return this.page.getByRole('button', { name: /Soy cliente de Vorquel/ }).click();
  }
  async typeOrder(s) {
    await this.page.getByLabel('Número de orden').fill('');
    await this.page.getByLabel('Número de orden').type(s);
  }
  async typeDni(s) {
    await this.page.getByLabel('Últimos 4 del DNI').fill('');
    await this.page.getByLabel('Últimos 4 del DNI').type(s);
  }
  /** Puts `text` into the empty field at once, as a paste does (typing would go key by key). */
  async paste(label, text) {
    const f = this.page.getByLabel(label);
    await f.fill('');
    await f.focus();
    await this.page.keyboard.insertText(text);
  }
  link() {
    return this.page.getByRole('button', { name: 'Vincular' }).click();
  }
  back() {
    return this.page.getByRole('button', { name: '← Volver' }).click();
  }
  goTo(label) {
    return this.page.locator('nav.nav').getByRole('button', { name: label, exact: true }).click();
  }
  flipTheme() {
    return this.page.getByRole('button', { name: 'Cambiar tema' }).click();
  }
  collapseMenu() {
    return this.page.locator('.nav-toggle').click();
  }
  closeWindow() {
    return this.page.getByRole('button', { name: 'Cerrar' }).click();
  }
  /** A second launch of the program carrying a deep link. */
  openPageEvent(id) {
    return this.page.evaluate((p) => window.kxDemo.emit('open-page', p), id);
  }
  async waitForScore() {
    await this.page.waitForSelector('#gauge:not([data-total=""])', { timeout: 15000 });
    return this.gaugeTotal();
  }
  async waitForGaugeToSettle() {
    await this.page.waitForFunction(() => {
      const g = document.getElementById('gauge');
      const n = document.getElementById('gauge-num');
      return g && n && g.dataset.total !== '' && g.dataset.anim !== 'run' && Number(n.textContent) === Number(g.dataset.total);
    });
  }
  resize(width, height) {
    return this.page.setViewportSize({ width, height });
  }

  /** From now on the demo back end answers `script` (plain or elevated) with `result`: a case the demo machine does not play by itself. */
  answerScript(script, result) {
    return this.page.evaluate(
      ({ script: s, result: r }) => {
        const d = window.kxDemo;
        const call = d.call.bind(d);
        d.call = (cmd, args = {}) => ((cmd === 'ps' || cmd === 'ps_admin') && args.name === s ? call(cmd, { ...args, name: 'none' }).then(() => structuredClone(r)) : call(cmd, args));
      },
      { script, result },
    );
  }

  async screenshot(name) {
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    await this.page.screenshot({ path: path.join(ARTIFACTS, `${name}.png`) });
  }

  /** Serious and critical accessibility findings on the current screen. */
  async axeViolations() {
    await this.page.evaluate(AXE);
    const res = await this.page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    return res.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  }
}

/**
 * The page's own files served on loopback for the tests of one file: started before its first test
 * and closed after its last. The returned object's `url` is the server's address once it runs.
 */
export function useDemoServer() {
  let server;
  before(async () => {
    server = await startStaticServer(UI_DIR);
  });
  after(() => server.close());
  return {
    get url() {
      return server.url;
    },
  };
}

/** The screen on show in `theme`: pictured as `<name>-<theme>` and free of serious or critical findings. */
export async function checkState(vp, name, theme) {
  assert.equal(await vp.theme(), theme);
  await vp.screenshot(`${name}-${theme}`);
  assert.deepEqual(await vp.axeViolations(), [], name);
}

/** Opens the page at `url`, runs `fn` with it, checks that the page raised no script error, and closes it. */
export async function withPage(url, opts, fn) {
  const p = await VardeloPage.open(url, opts);
  try {
    await fn(p);
    assert.deepEqual(p.errors, [], 'no script errors on the page');
  } finally {
    await p.close();
  }
}
