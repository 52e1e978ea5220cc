// The two program screens against the demo back end: switching startup programs (at once for the
// user's, pending until "Aplicar" for the machine's), what the changes do to the statistics and
// the score, the refresh loop of the programs in use and closing one of them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withPage as withPageAt, useDemoServer } from '../support/vardelo_page.js';
import { ProgramsScreens } from '../support/programs_page.js';
import { sampleHealth, DAY } from '../support/fixtures.js';
import { computeScore } from '../../../ui/js/score.js';

const server = useDemoServer();

const withScreens = (cfg, fn) => withPageAt(`${server.url}/`, { cfg }, (vp) => fn(new ProgramsScreens(vp), vp));

const XSS = '<img src=x onerror=alert(1)>';

function cfgWith(over = {}) {
  return { mode: 'publico', health: sampleHealth({ startupOn: 9 }), bootHistory: [{ at: Date.now() - DAY, sec: 48, boot: 1 }], ...over };
}

test('switching a user program off and on: statistics, count card, stored reading and score move at once', async () => {
  const cfg = cfgWith();
  const before9 = computeScore(cfg.health, cfg).total;
  const after8 = computeScore({ ...cfg.health, startupOn: 8 }, cfg).total;
  assert.ok(after8 > before9, 'the fixture sits where one program less raises the score');
  await withScreens(cfg, async (s, vp) => {
    await s.openStartup();
    assert.equal(await s.count(), '9 de 14');
    await s.flip('Discord');
    await vp.waitForToast('Listo. 1 programa menos al iniciar.');
    assert.equal(await s.isOn('Discord'), false);
    assert.equal(await s.count(), '8 de 14');
    let saved = await vp.stored();
    assert.equal(saved.stats.startupDisabled, 1);
    assert.equal(saved.health.startupOn, 8);
    assert.equal(saved.stats.lastScore, after8);
    assert.match((await vp.tray()).tip, new RegExp(`Salud ${saved.stats.lastScore}/100$`));

    await s.flip('Discord');
    await vp.page.waitForFunction(() => document.getElementById('su-count').textContent === '9 de 14');
    saved = await vp.stored();
    assert.equal(saved.stats.startupDisabled, 0);
    assert.equal(saved.health.startupOn, 9);
    assert.equal(await s.isOn('Discord'), true);
  });
});

test('the first effective change fixes bootBaseline; later ones never move it', async () => {
  await withScreens(cfgWith(), async (s, vp) => {
    await s.openStartup();
    assert.doesNotMatch(await s.bootCard(), /Antes de tus cambios/);
    await s.flip('Spotify');
    await vp.waitForToast('Listo. 1 programa menos al iniciar.');
    assert.equal((await vp.stored()).bootBaseline, 48);

    // A new boot is measured (faster), then a second change: the "before" stays the first one.
    await s.editCfg((cfg) => cfg.bootHistory.push({ at: Date.now(), sec: 31, boot: 2 }));
    await s.flip('Microsoft Teams');
    await vp.page.waitForFunction(() => document.getElementById('su-count').textContent === '7 de 14');
    await vp.page.waitForFunction(() => JSON.parse(localStorage.getItem('kx-demo')).stats.startupDisabled === 2);
    assert.equal((await vp.stored()).bootBaseline, 48);
    await s.goTo('Inicio', 'inicio');
    await s.openStartup();
    assert.match(await s.bootCard(), /31 segundos/);
    assert.match(await s.bootCard(), /Antes de tus cambios: 48 s → ahora 31 s/);
    assert.equal(await vp.page.locator('.su-compare b.c-ok').innerText(), '31 s');
  });
});

test('without a boot measurement no baseline is set, and the card says how to get one', async () => {
  await withScreens(cfgWith({ bootHistory: [], autostart: false }), async (s, vp) => {
    await s.openStartup();
    assert.match(await s.bootCard(), /Se mide en el próximo inicio/);
    assert.match(await s.bootCard(), /Activá "Abrir al iniciar Windows" en Ayuda y ajustes para medirlo\./);
    await s.flip('Discord');
    await vp.waitForToast('Listo.');
    assert.equal('bootBaseline' in (await vp.stored()), false);
  });
});

test('a machine program switched off and on again leaves no pending change; "Aplicar" asks Windows once', async () => {
  await withScreens(cfgWith(), async (s, vp) => {
    await s.openStartup();
    const machine = 'Windows Security notification icon';
    await s.flip(machine);
    assert.equal(await s.isOn(machine), false);
    assert.equal(await s.pendingCard().locator('b').innerText(), '1 cambio necesita permiso de Windows');
    assert.equal(await s.count(), '9 de 14', 'nothing changed yet');
    await s.flip(machine);
    assert.equal(await s.pendingCard().count(), 0);
    assert.equal(await s.isOn(machine), true);

    // Declined prompt: the changes wait for a later "Aplicar".
    await s.flip(machine);
    await s.flip('Zoom');
    assert.equal(await s.pendingCard().locator('b').innerText(), '2 cambios necesitan permiso de Windows');
    await s.declineElevation(true);
    await s.apply();
    await vp.waitForToast('No se aplicaron: Windows no dio permiso.');
    assert.equal(await s.pendingCard().count(), 1);
    assert.equal(await s.isOn('Zoom'), true);

    await s.declineElevation(false);
    await s.apply();
    await s.pendingCard().waitFor({ state: 'detached' });
    assert.equal(await s.isOn(machine), false);
    assert.equal(await s.isOn('Zoom'), true);
    assert.equal(await s.count(), '9 de 14', 'one off, one on');
    const calls = (await vp.hostCalls()).filter((c) => c === 'ps_admin:startup_set');
    assert.equal(calls.length, 2);
    // Net change 0: nothing counted.
    assert.equal(((await vp.stored()).stats || {}).startupDisabled ?? 0, 0);
  });
});

test('six heavy programs list four labels and "…"; "Apagar los recomendados" switches all six', async () => {
  await withScreens(cfgWith(), async (s, vp) => {
    await s.openStartup();
    assert.equal(
      await s.recommendation(),
      '6 programas pesados arrancan solo\nAdobe Acrobat Synchronizer, Discord, Microsoft OneDrive, Microsoft Teams…. Abrilos vos cuando los necesites.',
    );
    assert.deepEqual((await s.startupLabels()).slice(0, 6), ['Adobe Acrobat Synchronizer', 'Discord', 'Microsoft OneDrive', 'Microsoft Teams', 'Spotify', 'WhatsApp']);
    await vp.page.getByRole('button', { name: 'Apagar los recomendados' }).click();
    await vp.waitForToast('Listo. 5 programas menos al iniciar.');
    assert.equal(await s.pendingCard().locator('b').innerText(), '1 cambio necesita permiso de Windows');
    assert.equal(await vp.page.locator('.su-recs').count(), 0, 'nothing heavy is set to start any more');
    assert.equal((await vp.stored()).stats.startupDisabled, 5);
  });
});

test('a change the script refuses shows its own toast and leaves the switch at the real state', async () => {
  await withScreens(cfgWith(), async (s, vp) => {
    await s.openStartup();
    await s.flip('Google Drive');
    await vp.waitForToast('No se pudo cambiar: No se permite el acceso al Registro solicitado.');
    assert.equal(await s.isOn('Google Drive'), false);
    assert.equal(await s.count(), '9 de 14');
    const row = vp.page.locator('.su-row', { hasText: 'iTunesHelper' });
    assert.match(await row.innerText(), /no encontrado/);
    assert.match(await row.innerText(), /Fabricante desconocido · iTunesHelper/);
  });
});

test('a program named like markup is shown as text in both lists and in the dialog', async () => {
  await withScreens(cfgWith(), async (s, vp) => {
    await vp.page.evaluate(() => {
      window.alerted = 0;
      window.alert = () => {
        window.alerted += 1;
      };
    });
    await s.answer('startup_list', {
      ok: true,
      items: [{ id: `HKCU_Run|${XSS}`, loc: 'HKCU_Run', scope: 'user', name: XSS, label: XSS, company: XSS, exe: null, exists: false, enabled: true, impact: 'alto', icon: '"><img src=x onerror=alert(2)>' }],
    });
    await s.openStartup();
    assert.match(await s.recommendation(), new RegExp(`^1 programa pesado arranca solo\\n${XSS.replace(/[()]/g, '\\$&')}\\. Abrilos`));
    assert.match((await s.startupRows())[0], /^<img src=x onerror=alert\(1\)>/);

    await s.answer('procs', { ok: true, items: [{ name: XSS, label: XSS, mem: 300e6, cpu: 2.25, count: 3, system: false, icon: null }], ramTotal: 8e9, ramUsed: 7.4e9, cpuTotal: 96 });
    await s.openRunning();
    assert.deepEqual(await s.runningLabels(), [XSS]);
    assert.equal(await vp.page.locator('.pr-list .row-txt span').innerText(), `${XSS}.exe · 3 procesos`);
    await s.askClose(XSS);
    assert.equal(await s.dialogTitle(), `¿Cerrar ${XSS}?`);
    assert.equal(await vp.page.locator('#win img[src="x"]').count(), 0, 'no element was made from a name');
    await s.answerDialog(false);
    assert.equal(await vp.page.evaluate(() => window.alerted), 0);
  });
});

test('closing: polite first, force offered for a program that hides by the clock, and the toasts of each end', async () => {
  await withScreens(cfgWith(), async (s, vp) => {
    await s.openRunning();
    assert.equal(await vp.page.locator('.pr-card').first().innerText(), 'MEMORIA RAM\n74% en uso\n5,9 GB de 8 GB');
    assert.equal(await s.closeButton('Explorador de Windows').count(), 0, 'Windows programs offer no close');

    // Declining the forced close leaves the program open.
    await s.askClose('Spotify');
    assert.equal(await s.dialogTitle(), '¿Cerrar Spotify?');
    await s.answerDialog(true);
    await vp.page.locator('.modal h2', { hasText: 'Spotify sigue abierto' }).waitFor();
    await s.answerDialog(false);
    await vp.waitForToast('No se pudo cerrar.');
    await vp.page.locator('.pr-list .rows').waitFor();
    assert.ok((await s.runningLabels()).includes('Spotify'));

    // Accepting it closes it.
    await s.askClose('Discord');
    await s.answerDialog(true);
    await vp.page.locator('.modal h2', { hasText: 'Discord sigue abierto' }).waitFor();
    await s.answerDialog(true);
    await vp.waitForToast('Discord se cerró.');
    await vp.page.locator('.pr-list .rows').waitFor();
    assert.ok(!(await s.runningLabels()).includes('Discord'));
    const calls = (await vp.hostCalls()).filter((c) => c === 'ps:proc_close');
    assert.equal(calls.length, 3);

    // The script's refusal is the toast.
    await s.answer('proc_close', { ok: false, error: 'No se puede cerrar este proceso.' });
    await s.askClose('Microsoft Word');
    await s.answerDialog(true);
    await vp.waitForToast('No se puede cerrar este proceso.');
  });
});

test('the refresh loop reads every 5 s, pauses while the window is hidden, and never redraws under a dialog', async () => {
  await withScreens(cfgWith(), async (s, vp) => {
    await s.openRunning();
    const first = await s.scriptCalls('procs');
    assert.equal(first, 1);
    await vp.page.waitForFunction(() => window.kxDemo.state.calls.filter((c) => c === 'ps:procs').length === 2, null, { timeout: 8000 });

    // A keyboard user on a row's button stays there across the redraws.
    await s.closeButton('Microsoft Word').focus();
    const k = await s.scriptCalls('procs');
    await vp.page.waitForFunction((n) => window.kxDemo.state.calls.filter((c) => c === 'ps:procs').length > n, k, { timeout: 8000 });
    await vp.page.waitForTimeout(600);
    assert.equal(await vp.page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Cerrar Microsoft Word');

    await s.setHidden(true);
    await vp.page.waitForTimeout(6000);
    assert.equal(await s.scriptCalls('procs'), 3, 'nothing read while hidden');
    await s.setHidden(false);
    await vp.page.waitForFunction(() => window.kxDemo.state.calls.filter((c) => c === 'ps:procs').length === 4, null, { timeout: 8000 });
    // A call is logged when it starts: let this reading end and redraw first.
    await vp.page.waitForTimeout(600);

    // Under the question the readings go on, but the rows stay the same elements.
    await s.askClose('Microsoft Word');
    await vp.page.locator('.pr-list').evaluate((el) => {
      el.dataset.mark = 'kept';
    });
    const n = await s.scriptCalls('procs');
    await vp.page.waitForFunction((k) => window.kxDemo.state.calls.filter((c) => c === 'ps:procs').length > k, n, { timeout: 8000 });
    await vp.page.waitForTimeout(300);
    assert.equal(await vp.page.locator('.pr-list[data-mark="kept"]').count(), 1);
    await s.answerDialog(false);

    // A failed reading keeps the figures; leaving the screen stops the loop.
    await vp.page.evaluate(() => window.kxDemo.state.reject.add('procs'));
    const m = await s.scriptCalls('procs');
    await vp.page.waitForFunction((k) => window.kxDemo.state.calls.filter((c) => c === 'ps:procs').length > k, m, { timeout: 8000 });
    await vp.page.waitForTimeout(300);
    assert.ok((await s.runningLabels()).includes('Google Chrome'));
    await s.goTo('Inicio', 'inicio');
    const left = await s.scriptCalls('procs');
    await vp.page.waitForTimeout(5600);
    assert.equal(await s.scriptCalls('procs'), left);
  });
});

test('an empty list congratulates; an unreadable one says so, and "Actualizar" reads again', async () => {
  await withScreens(cfgWith(), async (s, vp) => {
    await vp.page.evaluate(() => window.kxDemo.state.reject.add('startup_list'));
    await s.goTo('Programas al iniciar', 'arranque');
    const list = vp.page.locator('.su-empty');
    await list.waitFor();
    assert.equal(await list.innerText(), 'No se pudo leer la lista de programas: el script no respondió');
    assert.equal(await s.count(), '0 de 0');

    await vp.page.evaluate(() => window.kxDemo.state.reject.delete('startup_list'));
    await s.answer('startup_list', { ok: true });
    await vp.page.getByRole('button', { name: 'Actualizar' }).click();
    await vp.page.locator('.su-empty', { hasText: 'No hay programas que arranquen solos. ¡Excelente!' }).waitFor();
    assert.equal(await vp.page.locator('.su-recs').count(), 0);
  });
});
