// What a user does and sees on "Ayuda y ajustes" and in the update banner, on top of the page
// object, plus the ways a test steers the demo's release check and installer.

export class SettingsScreen {
  constructor(vp) {
    this.vp = vp;
    this.page = vp.page;
  }

  open() {
    return this.vp.page.locator('nav.nav').getByRole('button', { name: 'Ayuda y ajustes' }).click();
  }
  switchOf(name) {
    return this.page.getByRole('switch', { name });
  }
  async isOn(name) {
    return (await this.switchOf(name).getAttribute('aria-checked')) === 'true';
  }
  rowText(title) {
    return this.page.locator('.st-row', { has: this.page.locator('b', { hasText: title }) }).locator('span').first().innerText();
  }
  client() {
    return this.page.locator('#st-client');
  }
  uninstallText() {
    return this.page.locator('section', { has: this.page.locator('b', { hasText: '¿No lo querés más?' }) }).locator('span').innerText();
  }
  privacy() {
    return this.page.locator('.st-privacy li').allInnerTexts().then((t) => t.map((s) => s.replace(/\s+/g, ' ').trim()));
  }
  footer() {
    return this.page.locator('.foot-line').innerText().then((t) => t.split('\n').map((s) => s.trim()).filter(Boolean));
  }
  button(name) {
    return this.page.getByRole('button', { name, exact: true });
  }
  confirm(label) {
    return this.page.locator('.modal').getByRole('button', { name: label }).click();
  }

  // ---- version
  card() {
    return this.page.locator('#upd-card');
  }
  cardText() {
    return this.card().locator('.a-txt span').innerText();
  }
  banner() {
    return this.page.locator('#upd-banner');
  }
  async bannerTexts() {
    return { title: await this.banner().locator('.a-txt b').innerText(), text: await this.banner().locator('.a-txt span').innerText() };
  }

  // ---- the demo machine
  demo(fn, arg = null) {
    return this.page.evaluate(([f, a]) => new Function('st', 'a', `(${f})(st, a)`)(window.kxDemo.state, a), [String(fn), arg]);
  }
  /** Host commands with their arguments, recorded from now on. */
  recordArgs() {
    return this.page.evaluate(() => {
      const d = window.kxDemo;
      const call = d.call.bind(d);
      window.__args = [];
      d.call = (cmd, args = {}) => {
        window.__args.push({ cmd, args: structuredClone(args) });
        return call(cmd, args);
      };
    });
  }
  recorded(cmd) {
    return this.page.evaluate((c) => window.__args.filter((x) => x.cmd === c).map((x) => x.args), cmd);
  }
  /** Runs a function of the page's update module (the instance the screens use). */
  updates(method, ...args) {
    return this.page.evaluate(([m, a]) => import('./js/updates.js').then((u) => u.updates()[m](...a)), [method, args]);
  }
}
