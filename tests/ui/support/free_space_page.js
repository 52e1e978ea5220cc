// What a user does and sees on "Liberar espacio", on top of the page object, plus the few ways a
// test steers the demo machine behind it.

const exactly = (text) => new RegExp(`^\\s*${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\s*$`);

export class FreeSpaceScreen {
  constructor(vp) {
    this.vp = vp;
    this.page = vp.page;
  }

  async open() {
    await this.vp.goTo('Liberar espacio');
  }
  async waitForScan() {
    await this.page.locator('#fs-junk .fs-cats').waitFor();
  }
  junkCard() {
    return this.page.locator('#fs-junk');
  }
  /** Category checkbox by its row's name (the scan's label). */
  row(label) {
    return this.page.locator('#fs-junk .fs-cat').filter({ has: this.page.locator('b', { hasText: exactly(label) }) });
  }
  category(label) {
    return this.row(label).locator('input[type="checkbox"]');
  }
  async setCategory(label, on) {
    const box = this.category(label);
    if ((await box.isChecked()) !== on) await box.click();
  }
  /** Ticks exactly the named categories. */
  async chooseOnly(labels) {
    for (const label of await this.categoryLabels()) await this.setCategory(label, labels.includes(label));
  }
  categoryLabels() {
    return this.page.locator('#fs-junk .fs-cat .row-txt b').allInnerTexts().then((t) => t.map((s) => s.trim()));
  }
  sizeOf(label) {
    return this.row(label).locator('.val').innerText();
  }
  closingTitle() {
    return this.page.locator('#fs-junk .fs-close .a-txt b').innerText();
  }
  closingText() {
    return this.page.locator('#fs-junk .fs-close .a-txt span').innerText();
  }
  cleanButton() {
    return this.page.locator('#fs-junk').getByRole('button', { name: /Liberar espacio|Liberando…/ });
  }
  rescanButton() {
    return this.page.getByRole('button', { name: 'Volver a revisar' });
  }
  dialogTitle() {
    return this.page.locator('.modal h2').innerText();
  }
  answerDialog(yes) {
    return this.page.locator('.modal').getByRole('button', { name: yes ? 'Vaciar y liberar' : 'Cancelar' }).click();
  }
  footer() {
    return this.page.locator('.foot-line span').first().innerText();
  }

  // ---- large files
  search() {
    return this.page.locator('#fs-big').getByRole('button', { name: 'Buscar' }).click();
  }
  async waitForFiles() {
    await this.page.locator('#fs-big .fs-close').waitFor();
  }
  fileNames() {
    return this.page.locator('#fs-big .fs-file .row-txt b').allInnerTexts();
  }
  file(name) {
    return this.page.locator('#fs-big .fs-file').filter({ has: this.page.locator('b', { hasText: exactly(name) }) }).locator('input[type="checkbox"]');
  }
  bigTitle() {
    return this.page.locator('#fs-big .fs-close .a-txt b').innerText();
  }
  moveButton() {
    return this.page.locator('#fs-big').getByRole('button', { name: 'Mandar a la Papelera' });
  }

  // ---- Storage Sense
  senseSwitch() {
    return this.page.getByRole('switch', { name: 'Que Windows se limpie solo cada mes' });
  }

  // ---- the demo machine
  calls(name) {
    return this.vp.hostCalls().then((c) => c.filter((x) => x.endsWith(`:${name}`)));
  }
  demoState(fn) {
    return this.page.evaluate(`(${fn})(window.kxDemo.state)`);
  }
  /** From now on `script` answers `result` (a case the demo machine does not play by itself). */
  answer(script, result) {
    return this.vp.answerScript(script, result);
  }
}
