// What a user does and sees on "Salud" and "Velocidad de internet", on top of the page object, plus
// the ways a test steers the demo machine behind them.

import { ProgramsScreens } from './programs_page.js';

const steer = ProgramsScreens.prototype;

export class HealthSpeedScreens {
  constructor(vp) {
    this.vp = vp;
    this.page = vp.page;
  }

  // ---- Salud
  async openHealth() {
    await this.vp.goTo('Salud');
  }
  card(label) {
    return this.page.locator('.hc-card').filter({ has: this.page.locator('h2.sec-label', { hasText: label }) });
  }
  value(label) {
    return this.card(label).locator('.hc-val').innerText();
  }
  lines(label) {
    return this.card(label).locator('.hc-line').allInnerTexts();
  }
  driveRows() {
    return this.page.locator('.hc-drive').evaluateAll((rows) => rows.map((r) => [...r.children].map((c) => c.textContent.trim()).filter(Boolean).join(' | ')));
  }
  lowDrives() {
    return this.page.locator('.hc-low').allInnerTexts();
  }
  /** Forgets the stored reading in memory, as if none had ever been taken. */
  dropReading() {
    return this.page.evaluate(() => import('./js/state.js').then(({ state }) => {
      delete state.cfg.health;
    }));
  }
  /** Puts `health` in memory as the stored reading. */
  setReading(health) {
    return this.page.evaluate((h) => import('./js/state.js').then(({ state }) => {
      state.cfg.health = h;
    }), health);
  }
  footer() {
    return this.page.locator('.foot-line span').first().innerText();
  }
  button(name) {
    return this.page.getByRole('button', { name, exact: true });
  }

  // ---- Velocidad de internet
  async openSpeed() {
    await this.vp.goTo('Velocidad de internet');
  }
  subtitle() {
    return this.page.locator('.sp-head .sub').innerText();
  }
  measureButton() {
    return this.page.locator('.sp-head button');
  }
  chips() {
    return this.page.locator('#sp-chips li').evaluateAll((l) => l.map((c) => `${c.textContent}${c.classList.contains('now') ? ' [now]' : ''}`));
  }
  gaugeName() {
    return this.page.locator('#sp-gauge').getAttribute('aria-label');
  }
  tiles() {
    return this.page.locator('.sp-tile').evaluateAll((t) => t.map((x) => `${x.querySelector('b').textContent} ${x.querySelector('span').textContent}`));
  }
  verdict() {
    return this.page.locator('.sp-verdict').allInnerTexts();
  }
  uses() {
    return this.page.locator('.sp-uses li').evaluateAll((l) => l.map((li) => `${li.children[0].textContent}: ${li.children[1].textContent}`));
  }
  speedCard(label) {
    return this.page.locator('.sp-card').filter({ has: this.page.locator('h2.sec-label', { hasText: label }) });
  }
  cardValue(label) {
    return this.speedCard(label).locator('.sp-val').innerText();
  }
  cardText(label) {
    return this.speedCard(label).locator('.sp-txt').first().innerText();
  }
  histBars() {
    return this.page.locator('.sp-hist li').evaluateAll((l) => l.map((li) => li.textContent));
  }
  checklist() {
    return this.page.locator('.sp-checks li').allInnerTexts();
  }
  async setPlan(text) {
    const f = this.page.getByLabel('Megas del plan');
    await f.fill(text);
    await f.press('Enter');
  }
  /** Waits until no speed test runs (the header button is back). */
  async waitForMeasured() {
    await this.page.locator('.sp-head button:not([disabled])').waitFor();
  }
  async waitForCheck() {
    await this.page.locator('.sp-net .sp-val:not(:text("Revisando…"))').waitFor();
  }

  // ---- the demo machine
  calls(name) {
    return this.vp.hostCalls().then((c) => c.filter((x) => x.endsWith(`:${name}`)));
  }
  demoState(fn) {
    return this.page.evaluate(`(${fn})(window.kxDemo.state)`);
  }
  /** Every page address the demo opened (WhatsApp links, Windows settings), in order. */
  async catchOpened() {
    await this.page.evaluate(() => {
      window.kxOpened = [];
      window.open = (url) => {
        window.kxOpened.push(String(url));
        return null;
      };
    });
  }
  opened() {
    return this.page.evaluate(() => window.kxOpened.slice());
  }
  /** Arguments of every call of `script`, in order. */
  async recordArgs(script) {
    await this.page.evaluate((name) => {
      const d = window.kxDemo;
      const call = d.call.bind(d);
      window.kxArgs = window.kxArgs || {};
      window.kxArgs[name] = [];
      d.call = (cmd, args = {}) => {
        if ((cmd === 'ps' || cmd === 'ps_admin') && args.name === name) window.kxArgs[name].push(structuredClone(args.args));
        return call(cmd, args);
      };
    }, script);
  }
  argsOf(script) {
    return this.page.evaluate((name) => window.kxArgs[name].slice(), script);
  }
  // Answers held back or replaced: the same steering the program screens' page object has.
  answer(script, result) {
    return steer.answer.call(this, script, result);
  }
  hold(script) {
    return steer.hold.call(this, script);
  }
  release(script) {
    return steer.release.call(this, script);
  }
}
