// What a user does and sees on "Optimizar" and "Bloquear anuncios", on top of the page object,
// plus the ways a test steers the demo machine behind them (the `sw` fields of the demo state).

export class SwitchesScreens {
  constructor(vp) {
    this.vp = vp;
    this.page = vp.page;
  }

  // ---- Optimizar
  openOptimize() {
    return this.vp.goTo('Optimizar');
  }
  heroTitle() {
    return this.page.locator('.op-hero h2, .ab-hero h2').first().innerText();
  }
  heroText() {
    return this.page.locator('.op-hero-txt p, .ab-hero-txt p').first().innerText();
  }
  optimizeButton() {
    return this.page.getByRole('button', { name: '⚡ Optimizar ahora' });
  }
  revertButton() {
    return this.page.getByRole('button', { name: 'Volver al modo normal' });
  }
  autoSwitch() {
    return this.page.getByRole('switch', { name: 'Rendimiento automático' });
  }
  cards() {
    return this.page.locator('.op-card').evaluateAll((els) => els.map((e) => [...e.children].map((c) => c.textContent)));
  }
  async waitForHero(title) {
    await this.page.locator('.op-hero h2, .ab-hero h2', { hasText: title }).waitFor();
  }

  // ---- Bloquear anuncios
  openAdBlocking() {
    return this.vp.goTo('Bloquear anuncios');
  }
  /** The big button of the invitation, whatever its label says. */
  activateButton() {
    return this.page.locator('.ab-hero [data-act="on"]');
  }
  activateLabel() {
    return this.activateButton().innerText().then((t) => t.trim());
  }
  deactivateButton() {
    return this.page.locator('.ab-hero [data-act="off"]');
  }
  /** The test line as read aloud: one space between its parts. */
  testLine() {
    return this.page.locator('.ab-test').innerText().then((t) => t.replace(/\s+/g, ' ').trim());
  }
  async waitForTest() {
    await this.page.locator('.ab-test:not([role="status"])').waitFor();
  }
  verifiedLine() {
    return this.page.locator('.ab-verified').innerText();
  }
  uncovered() {
    return this.page.locator('.ab-uncovered p').innerText();
  }
  storeButton() {
    return this.page.locator('.ab-ext .btn');
  }
  storeLinks() {
    return this.page.locator('.ab-ext .ab-links .link').allInnerTexts();
  }
  extensionText() {
    return this.page.locator('.ab-ext .a-txt > span').first().innerText();
  }
  dnsNotice() {
    return this.page.locator('.notice:not(.orange) p').last().innerText();
  }

  // ---- the demo machine
  sw(fn) {
    return this.page.evaluate(`(${fn})(window.kxDemo.state.sw)`);
  }
  powerApplied() {
    return this.sw((s) => s.powerApplied.slice());
  }
  servers() {
    return this.sw((s) => Object.fromEntries([...s.servers].map(([g, v]) => [g, v.v4])));
  }
  calls(name) {
    return this.vp.hostCalls().then((c) => c.filter((x) => x.endsWith(`:${name}`)));
  }
  /** From now on `script` answers `result` (a case the demo machine does not play by itself). */
  answer(script, result) {
    return this.vp.answerScript(script, result);
  }
  /** Keeps every host command's arguments from now on; `sent(cmd, script)` reads them. */
  recordArgs() {
    return this.page.evaluate(() => {
      const d = window.kxDemo;
      const call = d.call.bind(d);
      window.kxArgs = [];
      d.call = (cmd, args = {}) => {
        window.kxArgs.push([cmd, structuredClone(args)]);
        return call(cmd, args);
      };
    });
  }
  /** Arguments of each call of `cmd` (for ps/ps_admin: of the script `script`), oldest first. */
  sent(cmd, script) {
    return this.page.evaluate(({ c, s }) => window.kxArgs.filter(([n, a]) => n === c && (!s || a.name === s)).map(([, a]) => (s ? a.args : a)), { c: cmd, s: script });
  }
  /** Runs one of the screen module's exported tasks in the page, as another caller would. */
  runTask(module, fn) {
    return this.page.evaluate(async ({ m, f }) => (await import(`/js/screens/${m}.js`))[f](), { m: module, f: fn });
  }
}
