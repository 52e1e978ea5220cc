// "Liberar espacio" against the demo back end: what each choice cleans, which runs start, what is
// counted as freed and stored, large files sent to the Recycle Bin, and Windows' monthly clean-up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withPage as withPageAt, useDemoServer } from '../support/vardelo_page.js';
import { FreeSpaceScreen } from '../support/free_space_page.js';
import { sampleHealth, GiB } from '../support/fixtures.js';

const server = useDemoServer();

const cfgWith = (over = {}) => ({ mode: 'publico', health: sampleHealth(), stats: { freedBytes: 2 * GiB, cleanCount: 1 }, ...over });
const withScreen = (cfg, fn, opts = {}) => withPageAt(`${server.url}/`, { cfg, ...opts }, (vp) => fn(new FreeSpaceScreen(vp), vp));

const XSS = '<img src=x onerror=alert(1)>';
const WINDOWS = ['Temporales de Windows', 'Descargas de Windows Update', 'Optimización de distribución', 'Informes de errores de Windows'];

test('only Windows\' own categories, measured at 0: "al limpiar", the button on, and one elevated run that frees them', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.open();
    await s.waitForScan();
    assert.equal(await s.sizeOf('Descargas de Windows Update'), 'al limpiar');
    await s.chooseOnly(WINDOWS);
    assert.equal(await s.closingTitle(), 'Se pueden liberar 0,0 MB');
    assert.equal(await s.closingText(), 'Windows te va a pedir permiso para limpiar sus propios archivos. Cerrá el navegador para liberar más caché.');
    assert.equal(await s.cleanButton().isEnabled(), true);
    await s.cleanButton().click();
    await vp.waitForToast('Liberaste 1,5 GB.');
    assert.deepEqual(await s.calls('junk_clean'), [], 'no user run without user categories');
    assert.deepEqual(await s.calls('junk_clean_admin'), ['ps_admin:junk_clean_admin']);
    const saved = await vp.stored();
    assert.equal(saved.stats.freedBytes, 2 * GiB + 1342177280 + 268435456 + 10485760);
    assert.equal(saved.stats.cleanCount, 2);
    assert.ok(Date.now() - saved.lastMaint < 60000);
    assert.match(await s.footer(), /^Total liberado con Vorquel: 3,5 GB$/);
  });
});

test('the default choice: both runs at once, the permission texts while Windows asks, then the new scan', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.open();
    await s.waitForScan();
    assert.equal(await s.category('Papelera de reciclaje').isChecked(), false);
    assert.equal(await s.closingTitle(), 'Se pueden liberar 2,0 GB');
    const count = async (name) => (await vp.hostCalls()).filter((c) => c === name).length;
    const [healthBefore, trayBefore] = [await count('ps:health'), await count('set_tray')];
    await s.cleanButton().click();
    await vp.page.locator('#fs-junk .fs-close b', { hasText: 'Liberando… y esperando tu permiso' }).waitFor();
    assert.equal(await s.closingText(), 'Tocá «Sí» en el aviso de Windows. Si no lo ves, está titilando en la barra de tareas. Cerrá el navegador para liberar más caché.');
    assert.equal(await s.cleanButton().isDisabled(), true);
    assert.equal(await s.rescanButton().isDisabled(), true);
    assert.equal(await s.category('Archivos temporales').isDisabled(), true);
    // Both runs were started before either ended.
    const calls = await vp.hostCalls();
    assert.ok(calls.includes('ps:junk_clean') && calls.includes('ps_admin:junk_clean_admin'));
    await vp.waitForToast('Liberaste');
    await s.waitForScan();
    const saved = await vp.stored();
    // Caches in use stay behind (8 % of the browsers' 1,06 GB); the Recycle Bin is not junk left.
    assert.equal(saved.junkLeft, Math.round(1143210987 * 0.08));
    await vp.page.waitForFunction((n) => window.kxDemo.state.calls.filter((c) => c === 'ps:health').length > n, healthBefore);
    assert.ok((await count('set_tray')) > trayBefore, 'the shield is coloured again');
    assert.equal(await s.category('Papelera de reciclaje').isChecked(), false, 'the choice outlives the new scan');
    assert.match((await vp.tray()).tip, /Salud \d+\/100$/);
  }, { speed: 1 });
});

test('ticking the Recycle Bin asks first; "Cancelar" cleans nothing at all', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.open();
    await s.waitForScan();
    await s.setCategory('Papelera de reciclaje', true);
    assert.equal(await s.closingTitle(), 'Se pueden liberar 2,3 GB');
    await s.cleanButton().click();
    assert.equal(await s.dialogTitle(), '¿Vaciar la Papelera?');
    await s.answerDialog(false);
    await vp.page.waitForTimeout(500);
    assert.deepEqual([...(await s.calls('junk_clean')), ...(await s.calls('junk_clean_admin'))], []);
    assert.equal((await vp.stored()).stats.cleanCount, 1);

    await s.cleanButton().click();
    await s.answerDialog(true);
    await vp.waitForToast('Liberaste');
    assert.equal((await s.calls('junk_clean')).length, 1);
    await s.waitForScan();
    assert.equal(await s.sizeOf('Papelera de reciclaje'), '0,0 MB');
  });
});

test('a declined permission prompt cleans only the user\'s categories and says so; a failed user run records nothing', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.demoState((st) => {
      st.declineElevation = true;
    });
    await s.open();
    await s.waitForScan();
    await s.chooseOnly(['Informes de errores', 'Temporales de Windows']);
    await s.cleanButton().click();
    await vp.waitForToast('Liberaste 50 MB. Los archivos de Windows quedaron sin limpiar porque no se dio permiso.');
    assert.equal((await vp.stored()).stats.freedBytes, 2 * GiB + 52428800);

    await s.demoState((st) => {
      st.declineElevation = false;
      st.reject.add('junk_clean');
    });
    await s.waitForScan();
    await s.cleanButton().click();
    await vp.waitForToast('No se pudo limpiar: el script no respondió');
    await s.waitForScan();
    const saved = await vp.stored();
    assert.equal(saved.stats.freedBytes, 2 * GiB + 52428800);
    assert.equal(saved.stats.cleanCount, 2);
  });
});

test('a failed scan lists nothing and offers nothing; a pending restart shows its notice', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.demoState((st) => {
      st.reject.add('junk_scan');
    });
    await s.open();
    await vp.page.locator('#fs-junk .fs-close').waitFor();
    assert.deepEqual(await s.categoryLabels(), []);
    assert.equal(await s.closingTitle(), 'Se pueden liberar 0,0 MB');
    assert.equal(await s.cleanButton().isDisabled(), true);

    await s.demoState((st) => {
      st.reject.delete('junk_scan');
      st.rebootPending = true;
    });
    await s.rescanButton().click();
    await s.waitForScan();
    assert.match(await vp.page.locator('#fs-junk .notice.orange').innerText(), /Windows tiene una actualización esperando un reinicio\. Por seguridad, ahora solo limpiamos temporales de más de 7 días/);
  });
});

test('sending files to the Recycle Bin: a failed move leaves the file listed and unticked', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.open();
    await s.search();
    await s.waitForFiles();
    assert.deepEqual(await s.fileNames(), ['Win11_23H2_Spanish_x64.iso', 'ChromeSetup.exe', 'factura_marzo.pdf', 'Cumpleaños 2022.mp4', 'backup-celular.zip', 'Curso Excel.mkv']);
    assert.equal(await s.moveButton().isDisabled(), true);
    await s.file('Curso Excel.mkv').click();
    await s.file('Win11_23H2_Spanish_x64.iso').click();
    assert.equal(await s.bigTitle(), '2 archivos elegidos · 6,8 GB');
    await s.moveButton().click();
    await vp.waitForToast('1 archivo fue a la Papelera (6,2 GB). Vaciala desde arriba para liberar el espacio.');
    const names = await s.fileNames();
    assert.ok(!names.includes('Win11_23H2_Spanish_x64.iso'));
    assert.ok(names.includes('Curso Excel.mkv'));
    assert.equal(await s.file('Curso Excel.mkv').isChecked(), false);
    assert.equal(await s.bigTitle(), 'Elegí lo que quieras borrar');
    // The Recycle Bin grew: the junk card measures again.
    await s.waitForScan();
    assert.equal(await s.sizeOf('Papelera de reciclaje'), '6,5 GB');
  });
});

test('values from the scripts are shown as text, never as markup', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.answer('junk_scan', { ok: true, cats: [{ id: XSS, label: XSS, admin: false, bytes: 5, files: 1, partial: false }], browsersOpen: [XSS], rebootPending: false });
    await s.answer('bigfiles', { ok: true, oldDays: 90, big: [{ path: `C:\\Users\\u\\${XSS}`, name: XSS, folder: XSS, bytes: 1, modified: 0, ext: XSS }], oldDownloads: [] });
    await s.open();
    await s.waitForScan();
    assert.deepEqual(await s.categoryLabels(), [XSS]);
    await s.search();
    await s.waitForFiles();
    assert.deepEqual(await s.fileNames(), [XSS]);
    assert.match(await vp.page.locator('#fs-big .fs-file .row-txt span').innerText(), /^<img src=x onerror=alert\(1\)> · /);
    assert.equal(await vp.page.locator('#col img').count(), 0);
    await s.answer('bigfiles', { ok: false, error: XSS });
    await vp.page.getByRole('button', { name: 'Buscar de nuevo' }).click();
    await vp.waitForToast(`No se pudo buscar: ${XSS}`);
    assert.equal(await vp.page.locator('#toasts img').count(), 0);
  });
});

test('nothing found: the "well ordered" line', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.answer('bigfiles', { ok: true, oldDays: 90, big: [], oldDownloads: [] });
    await s.open();
    await s.search();
    await vp.page.locator('.fs-none').waitFor();
    assert.equal(await vp.page.locator('.fs-none').innerText(), '✓ No encontramos archivos grandes ni descargas viejas. ¡Bien ordenado!');
  });
});

test('Storage Sense: the switch follows what Windows reports and the stored reading keeps it', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.open();
    assert.equal(await s.senseSwitch().getAttribute('aria-checked'), 'false');
    await s.senseSwitch().click();
    await vp.waitForToast('Listo: Windows se va a limpiar solo una vez por mes.');
    assert.equal(await s.senseSwitch().getAttribute('aria-checked'), 'true');
    assert.equal((await vp.stored()).health.storageSense, true);

    // Turning it off fails, and Windows still has it on: the switch says so.
    await s.answer('storagesense', { ok: true, enabled: true });
    await s.senseSwitch().click();
    await vp.waitForToast('Listo: Windows se va a limpiar solo una vez por mes.');
    assert.equal(await s.senseSwitch().getAttribute('aria-checked'), 'true');
    // No answer at all counts as off.
    await s.answer('storagesense', null);
    await s.senseSwitch().click();
    await vp.waitForToast('Limpieza automática desactivada.');
    assert.equal((await vp.stored()).health.storageSense, false);
  });
});
