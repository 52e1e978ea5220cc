// The one-click maintenance on the home panel, on top of the page object: what a user does and
// sees in the score card and the suggestions box, and what the demo machine was asked to do.

export class MaintenanceCard {
  constructor(vp) {
    this.vp = vp;
    this.page = vp.page;
  }

  button() {
    return this.page.getByRole('button', { name: 'Mantenimiento en 1 clic' });
  }
  /** "before", "running" or "after", from the card. */
  phase() {
    return this.page.locator('.score-card .maint').getAttribute('data-phase');
  }
  async waitForPhase(p, timeout = 30000) {
    await this.page.locator(`.score-card .maint[data-phase="${p}"]`).waitFor({ timeout });
  }
  caption() {
    return this.page.locator('.score-card .maint .sec-label').textContent();
  }
  /** Each row as "<mark> <text>", bold parts marked **so**. */
  rows() {
    return this.page.locator('.maint-list li').evaluateAll((lis) =>
      lis.map((li) => {
        const mark = (li.className.match(/\bms-(\w+)/) || [])[1];
        const txt = [...li.querySelector('.m-txt').childNodes].map((n) => (n.nodeName === 'B' ? `**${n.textContent}**` : n.textContent)).join('');
        return `${mark} ${txt}`;
      }),
    );
  }
  barLabel() {
    return this.page.locator('#maint-bar .mb-lbl').innerText();
  }
  footRight() {
    return this.page.locator('.score-card .foot > :last-child').innerText();
  }
  /** The suggestions box as [title, text, button or null]. */
  suggestions() {
    return this.page.locator('.maint-sugg li').evaluateAll((lis) =>
      lis.map((li) => [li.querySelector('b').textContent, li.querySelector('.row-txt span').textContent, li.querySelector('button') ? li.querySelector('button').textContent : null]),
    );
  }
  suggestionsHeading() {
    return this.page.locator('.maint-sugg h3').innerText();
  }
  hasSuggestions() {
    return this.page.locator('.maint-sugg').count().then((n) => n > 0);
  }

  // ---- what the demo machine saw

  /**
   * From now on every script call is kept with its arguments, in order, in `scripts()`. Steer the
   * demo (`answer`, `reject`) first, so that the calls are kept under their own names.
   */
  recordScripts() {
    return this.page.evaluate(() => {
      const d = window.kxDemo;
      const call = d.call.bind(d);
      window.kxScripts = [];
      d.call = (cmd, args = {}) => {
        if (cmd === 'ps' || cmd === 'ps_admin') window.kxScripts.push({ name: args.name, args: args.args || {} });
        return call(cmd, args);
      };
    });
  }
  scripts() {
    return this.page.evaluate(() => window.kxScripts.slice());
  }
  /** From now on `script` answers `result` (a case the demo machine does not play by itself). */
  answer(script, result) {
    return this.vp.answerScript(script, result);
  }
  /** From now on the host rejects `script` with `message`. */
  reject(script, message) {
    return this.page.evaluate(
      ({ script: s, message: msg }) => {
        const d = window.kxDemo;
        const call = d.call.bind(d);
        d.call = (cmd, args = {}) => ((cmd === 'ps' || cmd === 'ps_admin') && args.name === s ? call(cmd, { ...args, name: 'none' }).then(() => Promise.reject(new Error(msg))) : call(cmd, args));
      },
      { script, message },
    );
  }

  /**
   * Keeps every label the running bar shows, as [step, percent] pairs, from now on; `progress()`
   * answers them.
   */
  recordProgress() {
    return this.page.evaluate(() => {
      window.kxProgress = [];
      const seen = () => {
        const l = document.querySelector('#maint-bar .mb-lbl');
        const m = l && /^Paso (\d) de 4 · (\d+)%$/.exec(l.textContent);
        if (!m) return;
        const p = [Number(m[1]), Number(m[2])];
        const last = window.kxProgress[window.kxProgress.length - 1];
        if (!last || last[0] !== p[0] || last[1] !== p[1]) window.kxProgress.push(p);
      };
      new MutationObserver(seen).observe(document.getElementById('win'), { subtree: true, childList: true, characterData: true });
    });
  }
  progress() {
    return this.page.evaluate(() => window.kxProgress.slice());
  }
}
