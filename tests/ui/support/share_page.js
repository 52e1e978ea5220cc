// The share dialog as a user meets it, on top of the page object, plus the ways a test steers
// the demo's answers to the dialog's three host calls.
import { decodeDataUrl } from './png.js';

export class ShareDialog {
  constructor(vp) {
    this.vp = vp;
    this.page = vp.page;
  }

  shareButton() {
    return this.page.getByRole('button', { name: 'Compartir resultado' });
  }
  async open() {
    await this.shareButton().click();
    await this.dialog().waitFor();
  }
  dialog() {
    return this.page.getByRole('dialog', { name: 'Compartí tu resultado' });
  }
  async isOpen() {
    return (await this.dialog().count()) > 0;
  }
  press(name) {
    return this.dialog().getByRole('button', { name, exact: true }).click();
  }
  message() {
    return this.dialog().locator('.share-msg').innerText();
  }
  messageHtml() {
    return this.dialog().locator('.share-msg').innerHTML();
  }
  /** Waits until the message line leaves `from` (its text before the click) and answers the new text. */
  async nextMessage(from, timeout = 30000) {
    await this.page.waitForFunction(
      (f) => {
        const m = document.querySelector('.share-msg');
        return m && m.textContent !== f;
      },
      from,
      { timeout },
    );
    return this.message();
  }
  /** Presses a button and answers the message line it leaves; `timeout` for a real script run. */
  async click(name, timeout) {
    const before = await this.message();
    await this.press(name);
    return this.nextMessage(before, timeout);
  }
  /** The card on show in the dialog, as the PNG the browser encodes from it. */
  async shownCard() {
    return decodeDataUrl(await this.dialog().locator('canvas').evaluate((c) => c.toDataURL('image/png')));
  }

  /**
   * Records what the dialog sends (`window.kxShareLog`: [cmd, args] for save_png, reveal,
   * open_external and the clipboard script) and lets `plan` replace answers: { save_png, clipboard,
   * reveal } each { reject: message } or { answer: value }.
   */
  steer(plan = {}) {
    return this.page.evaluate((p) => {
      const d = window.kxDemo;
      window.kxShareLog = [];
      // Wrap the demo's own answer once; a later plan replaces an earlier one.
      if (!window.kxDemoCall) window.kxDemoCall = d.call.bind(d);
      const call = window.kxDemoCall;
      d.call = (cmd, args = {}) => {
        const key = cmd === 'ps' ? args.name : cmd;
        if (['save_png', 'reveal', 'open_external', 'clipboard'].includes(key)) window.kxShareLog.push([key, key === 'clipboard' ? args.args : args]);
        const how = p[key];
        if (how && 'reject' in how) return call(cmd, args).then(() => Promise.reject(new Error(how.reject)));
        if (how && 'answer' in how) return call(cmd, args).then(() => structuredClone(how.answer));
        return call(cmd, args);
      };
    }, plan);
  }
  log(kind) {
    return this.page.evaluate((k) => (window.kxShareLog || []).filter((e) => !k || e[0] === k), kind);
  }
}
