// The shell's shared machinery seen from the page: one health reading for every caller, failed
// readings that keep the last one, dialogs, toasts, late redraws, the maximize icon and motion.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withPage as withPageAt, useDemoServer } from '../support/vardelo_page.js';
import { sampleHealth } from '../support/fixtures.js';

const server = useDemoServer();

// Every test here opens the page from the static server.
const withPage = (opts, fn) => withPageAt(`${server.url}/`, opts, fn);

const healthCalls = (p) => p.hostCalls().then((c) => c.filter((x) => x === 'ps:health').length);

test('every caller during a reading waits for the same single run', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'dark', health: sampleHealth() } }, async (p) => {
    await p.waitForGaugeToSettle();
    const before = await healthCalls(p);
    const same = await p.page.evaluate(async () => {
      const { refreshHealth } = await import('./js/health.js');
      const { state } = await import('./js/state.js');
      const [a, b, c] = await Promise.all([refreshHealth(true), refreshHealth(true), refreshHealth(false)]);
      return a === b && b === c && a === state.cfg.health;
    });
    assert.equal(same, true);
    assert.equal((await healthCalls(p)) - before, 1);
    // Without the force flag a fresh reading is answered as it is.
    await p.page.evaluate(() => import('./js/health.js').then((m) => m.refreshHealth(false)));
    assert.equal((await healthCalls(p)) - before, 1);
  });
});

test('a failed or refused reading keeps the previous one and its score', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'dark', health: sampleHealth() } }, async (p) => {
    const total = await p.waitForScore();
    await p.waitForGaugeToSettle();
    const kept = await p.page.evaluate(async () => {
      const { refreshHealth } = await import('./js/health.js');
      const { state } = await import('./js/state.js');
      const before = state.cfg.health;
      const real = window.kxDemo.call;
      const out = [];
      for (const fake of [() => Promise.resolve({ ok: false, error: 'x' }), () => Promise.reject(new Error('script sin respuesta'))]) {
        window.kxDemo.call = (cmd, args) => (cmd === 'ps' && args.name === 'health' ? fake() : real(cmd, args));
        out.push((await refreshHealth(true)) === before && state.cfg.health === before);
      }
      window.kxDemo.call = real;
      return out;
    });
    assert.deepEqual(kept, [true, true]);
    await p.goTo('Salud');
    await p.goTo('Inicio');
    assert.equal(await p.gaugeTotal(), total);
  });
});

test('confirmBox answers with its two buttons only; toasts stack and go away', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'light', health: sampleHealth() } }, async (p) => {
    const ask = () => p.page.evaluate(() => import('./js/dialogs.js').then((d) => { window.__answer = d.confirmBox('¿Seguro?', 'Texto', 'Borrar', true); }));
    await ask();
    await p.page.locator('.backdrop').click({ position: { x: 5, y: 5 } });
    assert.equal(await p.page.locator('.modal').count(), 1, 'the backdrop does not close it');
    assert.equal(await p.page.locator('.modal .btn.orange').innerText(), 'Borrar');
    await p.page.getByRole('button', { name: 'Borrar' }).click();
    assert.equal(await p.page.evaluate(() => window.__answer), true);
    assert.equal(await p.page.locator('.backdrop').count(), 0);
    await ask();
    await p.page.getByRole('button', { name: 'Cancelar' }).click();
    assert.equal(await p.page.evaluate(() => window.__answer), false);

    await p.page.evaluate(() => import('./js/dialogs.js').then((d) => { d.toast('uno', 400); d.toast('dos', 400); d.confirmBox('t', 'x'); }));
    assert.deepEqual(await p.toasts(), ['uno', 'dos']);
    const onTop = await p.page.evaluate(() => Number(getComputedStyle(document.getElementById('toasts')).zIndex) > Number(getComputedStyle(document.querySelector('.backdrop')).zIndex));
    assert.equal(onTop, true, 'toasts stand above dialogs');
    await p.page.waitForFunction(() => document.querySelectorAll('.toast').length === 0);
  });
});

/** Marks what is on show, lets a late answer for `id` arrive, and tells whether it was redrawn. */
function lateAnswerRedraws(p, id) {
  return p.page.evaluate(async (screen) => {
    const shell = await import('./js/shell.js');
    const shown = () => document.querySelector('#col, #shell .door');
    shown().dataset.probe = '1';
    shell.rerenderIf(screen);
    return shown().dataset.probe !== '1';
  }, id);
}

test('a late answer redraws only the screen it belongs to, and never under the welcome or link screen', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'dark', health: sampleHealth() } }, async (p) => {
    await p.goTo('Optimizar');
    assert.equal(await lateAnswerRedraws(p, 'inicio'), false, 'an answer for the home panel leaves Optimizar alone');
    assert.equal(await p.heading(), 'Optimizar');
    assert.equal(await lateAnswerRedraws(p, 'optim'), true, 'an answer for the screen on show redraws it');
    // The link screen opened from the settings covers the shell: nothing is drawn under it.
    await p.page.evaluate(() => import('./js/screens/link.js').then((m) => m.activateView(true)));
    assert.equal(await p.heading(), 'Vinculá tu equipo');
    assert.equal(await lateAnswerRedraws(p, 'optim'), false, 'the link screen stays');
    assert.equal(await p.heading(), 'Vinculá tu equipo');
  });
  await withPage({}, async (p) => {
    assert.equal(await lateAnswerRedraws(p, 'inicio'), false, 'no mode yet: the welcome screen stays');
    assert.equal(await p.isWelcome(), true);
  });
});

test('confirmBox shows its title, text and button label as text; markup only when the caller marks it', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'dark', health: sampleHealth() } }, async (p) => {
    const evil = '<img src=x onerror="window.__owned=1">Spotify';
    await p.page.evaluate((e) => import('./js/dialogs.js').then((d) => { d.confirmBox(`¿Cerrar ${e}?`, e, e, true); }), evil);
    assert.equal(await p.page.locator('.modal h2').innerText(), `¿Cerrar ${evil}?`);
    assert.equal(await p.page.locator('.modal p').innerText(), evil);
    assert.equal(await p.page.locator('.modal [data-a="yes"]').innerText(), evil);
    assert.equal(await p.page.locator('.modal img').count(), 0);
    await p.page.getByRole('button', { name: 'Cancelar' }).click();

    await p.page.evaluate(() =>
      Promise.all([import('./js/dialogs.js'), import('./js/format.js')]).then(([d, f]) => {
        d.confirmBox('Cerrar programas', f.markup('Se cierran <b>3</b> programas.'));
      }),
    );
    assert.equal(await p.page.locator('.modal p b').innerText(), '3');
    assert.equal(await p.page.locator('.modal p').innerText(), 'Se cierran 3 programas.');
    await p.page.getByRole('button', { name: 'Cancelar' }).click();
    // A look-alike object from outside (a script's JSON) is not markup.
    await p.page.evaluate((e) => import('./js/dialogs.js').then((d) => { d.confirmBox('t', { html: e }); }), evil);
    assert.equal(await p.page.locator('.modal img').count(), 0);
    assert.equal(await p.page.evaluate(() => window.__owned), undefined);
  });
});

test('the maximize button follows the window after a resize', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'dark', health: sampleHealth() } }, async (p) => {
    await p.page.getByRole('button', { name: 'Maximizar' }).waitFor();
    // A Windows snap or a double click on the bar maximizes without our button.
    await p.page.evaluate(() => { window.kxDemo.state.max = true; });
    await p.resize(1200, 800);
    await p.page.getByRole('button', { name: 'Restaurar' }).waitFor({ timeout: 3000 });
    await p.page.getByRole('button', { name: 'Restaurar' }).click();
    await p.page.getByRole('button', { name: 'Maximizar' }).waitFor();
  });
});

test('with reduced motion the gauge shows its total at once', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'dark', health: sampleHealth() }, reducedMotion: 'reduce' }, async (p) => {
    const total = await p.waitForScore();
    assert.equal(await p.gaugeNumber(), total);
    assert.equal(await p.page.locator('#gauge').getAttribute('data-anim'), 'none');
  });
});

test('keyboard users keep their place when the window is rebuilt', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'dark', health: sampleHealth() } }, async (p) => {
    await p.page.getByRole('button', { name: 'Cambiar tema' }).focus();
    await p.page.keyboard.press('Enter');
    assert.equal(await p.theme(), 'light');
    assert.equal(await p.page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Cambiar tema');
    await p.page.locator('nav [data-go="salud"]').focus();
    await p.page.keyboard.press('Enter');
    assert.equal(await p.currentScreen(), 'salud');
    assert.equal(await p.page.evaluate(() => document.activeElement.dataset.go), 'salud');
  });
});
