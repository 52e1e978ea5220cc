// What a user does and sees on the two program screens ("Programas al iniciar", "En uso ahora"),
// on top of the page object, plus the few ways a test steers the demo machine behind them.

export class ProgramsScreens {
  constructor(vp) {
    this.vp = vp;
    this.page = vp.page;
  }

  /**
   * A click while "En uso ahora" rebuilds the window can press on one element and release on its
   * replacement, and then it clicks nothing: try again until it took.
   */
  async clickUntil(locator, done) {
    for (let i = 0; ; i += 1) {
      await locator.click();
      try {
        await done();
        return;
      } catch (e) {
        if (i >= 4) throw e;
      }
    }
  }
  goTo(label, id) {
    return this.clickUntil(this.page.locator('nav.nav').getByRole('button', { name: label, exact: true }), () =>
      this.page.waitForFunction((want) => document.querySelector(`.nav-item[aria-current="page"][data-go="${want}"]`), id, { timeout: 2000 }));
  }

  // ---- Programas al iniciar
  async openStartup() {
    await this.goTo('Programas al iniciar', 'arranque');
    await this.page.locator('.su-list .rows').waitFor();
  }
  startupRows() {
    return this.page.locator('.su-list .rows li .su-name').allInnerTexts();
  }
  /** Labels of the rows, top to bottom. */
  startupLabels() {
    return this.page.locator('.su-list .rows li .switch').evaluateAll((els) => els.map((e) => e.getAttribute('aria-label')));
  }
  /** The switch of a program, by its label (its accessible name). */
  switchOf(label) {
    return this.page.getByRole('switch', { name: label, exact: true });
  }
  async isOn(label) {
    return (await this.switchOf(label).getAttribute('aria-checked')) === 'true';
  }
  async flip(label) {
    await this.switchOf(label).click();
  }
  count() {
    return this.page.locator('#su-count').innerText();
  }
  recommendation() {
    return this.page.locator('.su-recs .a-txt').innerText();
  }
  pendingCard() {
    return this.page.locator('.su-pending');
  }
  bootCard() {
    return this.page.locator('.su-card').first().innerText();
  }
  apply() {
    return this.page.getByRole('button', { name: 'Aplicar', exact: true }).click();
  }

  // ---- En uso ahora
  async openRunning() {
    await this.goTo('En uso ahora', 'procesos');
    await this.page.locator('.pr-list .rows').waitFor();
  }
  runningLabels() {
    return this.page.locator('.pr-list .rows li .row-txt b').allInnerTexts();
  }
  /** Presses "Cerrar" on a program's row until its question is up. */
  askClose(label) {
    return this.clickUntil(this.closeButton(label), () => this.page.locator('.modal').waitFor({ timeout: 5000 }));
  }
  closeButton(label) {
    return this.page.getByRole('button', { name: `Cerrar ${label}`, exact: true });
  }
  dialogTitle() {
    return this.page.locator('.modal h2').innerText();
  }
  answerDialog(yes) {
    return this.page.locator('.modal').getByRole('button', { name: yes ? /^(Cerrar|Forzar cierre|Aceptar)$/ : 'Cancelar' }).click();
  }

  // ---- the demo machine
  scriptCalls(name) {
    return this.vp.hostCalls().then((c) => c.filter((x) => x.endsWith(`:${name}`)).length);
  }
  /** Elevated runs answer as a declined permission prompt while `on`. */
  declineElevation(on) {
    return this.page.evaluate((v) => {
      window.kxDemo.state.declineElevation = v;
    }, on);
  }
  /** From now on `script` answers `result` (a case the demo machine does not play by itself). */
  answer(script, result) {
    return this.vp.answerScript(script, result);
  }
  /** Holds every answer of `script` back until `release()`: the screen stays in its reading state. */
  hold(script) {
    return this.page.evaluate((name) => {
      const d = window.kxDemo;
      const call = d.call.bind(d);
      let open;
      const gate = new Promise((r) => {
        open = r;
      });
      window.kxRelease = window.kxRelease || {};
      window.kxRelease[name] = open;
      d.call = (cmd, args = {}) => ((cmd === 'ps' || cmd === 'ps_admin') && args.name === name ? gate.then(() => call(cmd, args)) : call(cmd, args));
    }, script);
  }
  release(script) {
    return this.page.evaluate((name) => window.kxRelease[name](), script);
  }
  /** Plays a hidden or minimized window (or a visible one again). */
  setHidden(hidden) {
    return this.page.evaluate((h) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    }, hidden);
  }
  /** Changes the stored document in memory, as the background routine would. */
  editCfg(fn) {
    return this.page.evaluate(`import('./js/state.js').then(({ state }) => { (${fn})(state.cfg); })`);
  }
}
