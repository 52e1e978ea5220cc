// The one-click maintenance against the demo back end: the four steps in order with one cleaning
// call per category, the bar, what the card says after, what is stored, a failing step, and one
// run for a double click.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withPage as withPageAt, useDemoServer } from '../support/vardelo_page.js';
import { MaintenanceCard } from '../support/maintenance_page.js';
import { sampleHealth, GiB } from '../support/fixtures.js';
import { computeScore } from '../../../ui/js/score.js';

const server = useDemoServer();

const cfgWith = (over = {}) => ({ mode: 'publico', health: sampleHealth(), stats: { freedBytes: 2 * GiB, cleanCount: 1 }, ...over });
const withCard = (cfg, fn, opts = {}) => withPageAt(`${server.url}/`, { cfg, ...opts }, (vp) => fn(new MaintenanceCard(vp), vp));

// What the demo machine frees: each of the user's four categories whole, but 8 % of the browser
// caches stays (files in use).
const BROWSERS = 1143210987;
const BROWSERS_LEFT = Math.round(BROWSERS * 0.08);
const FREED = 812345678 + (BROWSERS - BROWSERS_LEFT) + 52428800 + 134217728;
const XSS = '<img src=x onerror=alert(1)>';

const cat = (id, bytes, admin = false) => ({ id, label: id, admin, bytes, files: bytes ? 3 : 0, partial: false });

test('the four steps in order, one cleaning call per category, the bar full at each step\'s end, and the result', async () => {
  const cfg = cfgWith();
  await withCard(cfg, async (c, vp) => {
    await vp.waitForScore();
    assert.equal(await c.caption(), 'Qué hace el mantenimiento');
    assert.equal(await c.footRight(), 'Tarda menos de un minuto');
    await c.recordScripts();
    await c.recordProgress();
    await c.button().click();
    await c.waitForPhase('running');
    assert.equal(await c.caption(), 'Haciendo mantenimiento…');
    assert.equal(await c.footRight(), 'Podés seguir usando la PC');
    assert.equal(await c.button().count(), 0, 'the button is replaced while it runs');
    assert.match(await c.barLabel(), /^Paso 1 de 4 · \d+%$/);

    // The run goes on while the user is elsewhere (the free-space screen shows the run's scan),
    // and the panel shows it when visited again.
    await vp.page.locator('#maint-bar .mb-lbl', { hasText: 'Paso 2 de 4' }).waitFor();
    await vp.goTo('Liberar espacio');
    await vp.goTo('Inicio');
    await c.waitForPhase('after');

    const scripts = await c.scripts();
    assert.deepEqual(
      scripts.map((s) => (s.name === 'junk_clean' ? `junk_clean:${JSON.stringify(s.args.cats)}` : s.name)),
      ['health', 'junk_scan', 'junk_clean:["temp"]', 'junk_clean:["browsers"]', 'junk_clean:["crash"]', 'junk_clean:["dx"]', 'startup_list', 'health'],
    );

    // The bar: steps 1 to 4 in order, never going back within a step, (nearly) full before the
    // next: the last half percent is left to the 520 ms pause, which a slow frame rate may not reach.
    const prog = await c.progress();
    const steps = [...new Set(prog.map(([s]) => s))];
    assert.deepEqual(steps, [1, 2, 3, 4]);
    for (const s of steps) {
      const pcts = prog.filter(([st]) => st === s).map(([, p]) => p);
      assert.deepEqual(pcts, [...pcts].sort((a, b) => a - b), `step ${s} never goes back: ${pcts}`);
      assert.ok(pcts[pcts.length - 1] >= 95, `step ${s} ends full: ${pcts}`);
    }

    const saved = await vp.stored();
    const scoreBefore = computeScore(cfg.health, cfg).total;
    const scoreAfter = computeScore(saved.health, saved).total;
    assert.notEqual(scoreBefore, scoreAfter, 'the fixture changes the score');
    assert.equal(await c.caption(), 'Mantenimiento listo');
    assert.deepEqual(await c.rows(), [
      'done Estado revisado',
      'done Liberaste **1,9 GB**',
      'warn 6 programas pesados arrancan solos',
      `done Puntaje **${scoreBefore} → ${scoreAfter}**`,
    ]);
    assert.equal(await vp.gaugeTotal(), scoreAfter);
    assert.equal(await c.footRight(), 'Listo');
    assert.equal(await vp.page.getByRole('button', { name: 'Compartir resultado' }).count(), 1, 'only the card\'s share button while the result is on show');
    // The demo's browser was open; nothing in Windows' own folders could be measured without permission.
    assert.equal(await c.suggestionsHeading(), 'Para que ande todavía mejor');
    assert.deepEqual(await c.suggestions(), [['Tenías el navegador abierto', 'Cerralo y repetí el mantenimiento para liberar un poco más.', null]]);

    // What is stored.
    assert.equal(saved.stats.freedBytes, 2 * GiB + FREED);
    assert.equal(saved.stats.cleanCount, 2);
    assert.equal(saved.junkLeft, BROWSERS_LEFT);
    assert.ok(Date.now() - saved.lastMaint < 60000, 'lastMaint is now');
    assert.equal(saved.stats.lastScore, scoreAfter);
    assert.equal(saved.stats.bestScore, scoreAfter);

    // "Revisar" shows the list the run read, without reading it again.
    await vp.page.locator('.maint-list').getByRole('button', { name: 'Revisar' }).click();
    assert.equal(await vp.currentScreen(), 'arranque');
    await vp.page.locator('#su-count').filter({ hasText: ' de ' }).waitFor();
    assert.equal(scripts.filter((s) => s.name === 'startup_list').length, (await c.scripts()).filter((s) => s.name === 'startup_list').length);

    // Leaving the panel dropped the result: the card is as before a run, with the new date.
    await vp.goTo('Inicio');
    assert.equal(await c.phase(), 'before');
    assert.equal(await c.footRight(), 'Último: hoy');
    assert.equal(await c.hasSuggestions(), false);

    // The free-space screen measures again instead of showing what the run cleaned.
    await vp.goTo('Liberar espacio');
    await vp.page.locator('#fs-junk .fs-cats').waitFor();
    assert.equal((await c.scripts()).filter((s) => s.name === 'junk_scan').length, 2);
    assert.equal(await vp.page.locator('#fs-junk .fs-cat', { hasText: 'Archivos temporales' }).locator('.val').innerText(), '0,0 MB');
  });
});

test('nothing to clean: no cleaning call, "No había temporales para borrar", Windows\' own junk suggested, and "Ver" and "Listo"', async () => {
  await withCard(cfgWith({ junkLeft: 3 * GiB }), async (c, vp) => {
    await vp.waitForScore();
    await c.answer('junk_scan', {
      ok: true,
      cats: [cat('temp', 0), cat('browsers', 0), cat('crash', 0), cat('dx', 0), cat('wintemp', 50000000, true), cat('wu', 200000000, true), cat('recycle', 5 * GiB)],
      browsersOpen: [],
      rebootPending: false,
    });
    await c.answer('startup_list', { ok: true, items: [{ id: 'HKCU_Run|Steam', loc: 'HKCU_Run', scope: 'user', name: 'Steam', label: 'Steam', enabled: false, impact: 'alto', exists: true }] });
    await c.recordScripts();
    await c.button().click();
    await c.waitForPhase('after');
    assert.deepEqual((await c.scripts()).map((s) => s.name).slice(0, 4), ['health', 'junk_scan', 'startup_list', 'health']);
    const rows = await c.rows();
    assert.deepEqual(rows.slice(0, 3), ['done Estado revisado', 'done No había temporales para borrar', 'done Programas al iniciar en orden']);
    assert.deepEqual(await c.suggestions(), [['Hay 238 MB más en archivos de Windows', 'Se limpian con tu permiso, desde Liberar espacio.', 'Ver']]);
    const saved = await vp.stored();
    // Windows' own junk is still there; the Recycle Bin never counts.
    assert.equal(saved.junkLeft, 250000000);
    assert.equal(saved.stats.freedBytes, 2 * GiB);
    assert.equal(saved.stats.cleanCount, 2);

    await vp.page.locator('.maint-sugg').getByRole('button', { name: 'Ver' }).click();
    assert.equal(await vp.currentScreen(), 'limpieza');
    await vp.goTo('Inicio');
    assert.equal(await c.phase(), 'before');

    // Another run, then "Listo" puts the card back as before a run.
    await c.button().click();
    await c.waitForPhase('after');
    await vp.page.locator('.score-card .foot').getByRole('button', { name: 'Listo' }).click();
    assert.equal(await c.phase(), 'before');
    assert.equal(await c.footRight(), 'Último: hoy');
    assert.equal(await c.hasSuggestions(), false);
  });
});

test('a scan that fails means nothing to clean; the score that does not change reads once', async () => {
  await withCard(cfgWith({ junkLeft: 100 }), async (c, vp) => {
    const before = await vp.waitForScore();
    await c.answer('junk_scan', { ok: false, error: 'sin acceso' });
    // The reading the run takes is the one it had: the score stays.
    await c.answer('health', { ...sampleHealth(), ok: true });
    await c.recordScripts();
    await c.button().click();
    await c.waitForPhase('after');
    assert.ok(!(await c.scripts()).some((s) => s.name === 'junk_clean'));
    const rows = await c.rows();
    assert.equal(rows[1], 'done No había temporales para borrar');
    const saved = await vp.stored();
    assert.equal(saved.junkLeft, 100, 'a failed scan measured nothing, so the stored figure stays');
    assert.equal(computeScore(saved.health, saved).total, before);
    assert.equal(rows[3], `done Puntaje **${before}**`);
  });
});

for (const [failing, text] of [
  ['junk_scan', 'el script no respondió'],
  ['junk_clean', XSS],
  ['startup_list', 'el script no respondió'],
]) {
  test(`a call the host rejects (${failing}) ends the run with its toast and leaves no result`, async () => {
    await withCard(cfgWith({ lastMaint: Date.now() - 3 * 86400000 }), async (c, vp) => {
      await vp.waitForScore();
      await c.reject(failing, text);
      await c.recordScripts();
      await c.button().click();
      await vp.waitForToast('No se pudo completar el mantenimiento: ');
      const toasts = await vp.toasts();
      assert.ok(toasts.includes(`No se pudo completar el mantenimiento: ${text}`), toasts.join(' | '));
      assert.equal(await vp.page.locator('.toast img').count(), 0, 'the error is shown as text');
      await c.waitForPhase('before');
      assert.equal(await c.caption(), 'Qué hace el mantenimiento');
      assert.equal(await c.footRight(), 'Último: hace 3 días', 'lastMaint is not moved by a failed run');
      assert.equal(await c.hasSuggestions(), false);
      assert.equal(await c.button().isEnabled(), true);
      const names = (await c.scripts()).map((s) => s.name);
      assert.equal(names.filter((n) => n === failing).length, 1, 'the run stopped at the failing call');
      assert.ok(!names.slice(names.indexOf(failing) + 1).includes('startup_list'), 'no step after the failure');
      assert.ok(!names.slice(names.indexOf(failing) + 1).includes('junk_clean'), 'no cleaning after the failure');
      if (failing !== 'startup_list') {
        const saved = await vp.stored();
        assert.equal(saved.stats.cleanCount, 1);
        assert.equal(saved.stats.freedBytes, 2 * GiB);
      }
    });
  });
}

test('a double click, and a second start while one runs, make one run', async () => {
  await withCard(cfgWith(), async (c, vp) => {
    await vp.waitForScore();
    await c.recordScripts();
    await c.button().dblclick();
    // Also straight through the module, as a second event would reach it before the redraw.
    const same = await vp.page.evaluate(async () => {
      const m = await import('/js/maintenance.js');
      return m.runMaint() === m.runMaint();
    });
    assert.equal(same, true, 'a second start answers the run already going');
    await c.waitForPhase('after');
    const names = (await c.scripts()).map((s) => s.name);
    assert.equal(names.filter((n) => n === 'junk_clean').length, 4);
    assert.equal(names.filter((n) => n === 'startup_list').length, 1);
    assert.equal((await vp.stored()).stats.cleanCount, 2);
  });
});
