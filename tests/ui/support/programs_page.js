// What a user does and sees on the two program screens ("Programas al iniciar", "En uso ahora"),
// on top of the page object, plus the few ways a test steers the demo machine behind them.

export class ProgramsScreens {
  constructor(vp) {
    this.vp = vp;
    this.page = vp.page;
  }

  // ---- Programas al iniciar
  async openStartup() {
    await this.vp.goTo('Programas al iniciar');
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
    return this.page.getByRole('button', { name: /Aplicar/ }).click();
  }

  // ---- En uso ahora
  async openRunning() {
    await this.vp.goTo('En uso ahora');
    await this.page.locator('.pr-list .rows').waitFor();
  }
  runningLabels() {
    return this.page.locator('.pr-list .rows li .row-txt b').allInnerTexts();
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
  /** From now on `script` answers `result` (a script the demo machine cannot play otherwise). */
  answer(script, result) {
    return this.page.evaluate(
      ({ script: s, result: r }) => {
        const d = window.kxDemo;
        const call = d.call.bind(d);
        d.call = (cmd, args = {}) => ((cmd === 'ps' || cmd === 'ps_admin') && args.name === s ? call(cmd, { ...args, name: 'none' }).then(() => structuredClone(r)) : call(cmd, args));
      },
      { script, result },
    );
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
