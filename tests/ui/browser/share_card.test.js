// The share card as Chromium paints it, read back from its PNG by our own decoder, and the share
// dialog against the demo back end: saved once per dialog, copied, sent, and each failure told.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, withPage, useDemoServer } from '../support/vardelo_page.js';
import { ShareDialog } from '../support/share_page.js';
import { decodeDataUrl } from '../support/png.js';
import { sampleHealth, GiB } from '../support/fixtures.js';

const server = useDemoServer();

const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
const near = (px, rgb, tol = 6) => rgb.every((v, i) => Math.abs(px[i] - v) <= tol);
const lum = (px) => px[0] + px[1] + px[2];
const GREEN = hex('#2ecb86');
const AMBER = hex('#e8a53d');
const RED = hex('#ff5d59');
const base = { score: 0, first: null, freed: 0, startup: 0, boot: null, bootBefore: null, optimized: false, model: 'Lenovo IdeaPad 3 15ITL6' };
const ringAt = (deg, r = 190) => [540 + r * Math.cos((deg * Math.PI) / 180), 690 + r * Math.sin((deg * Math.PI) / 180)];

/** Draws the card in the page for each share data set and answers the decoded PNGs. */
async function drawCards(vp, sets) {
  const urls = await vp.page.evaluate(async (ds) => {
    const m = await import('./js/share_card.js');
    return ds.map((d) => {
      const c = document.createElement('canvas');
      m.drawCard(c, d);
      return c.toDataURL('image/png');
    });
  }, sets);
  return urls.map(decodeDataUrl);
}

/** Bright pixels in a box: text drawn there or not. */
function brightIn(img, x0, y0, x1, y1, min = 600) {
  let n = 0;
  for (let y = y0; y < y1; y += 2) for (let x = x0; x < x1; x += 2) if (lum(img.at(x, y)) > min) n++;
  return n;
}

test('the card: size, background, logo, ring colour by score and the before/after line', async () => {
  await withPage(`${server.url}/`, {}, async (vp) => {
    const scores = [85, 80, 79, 55, 54, 0];
    const imgs = await drawCards(vp, scores.map((score) => ({ ...base, score, first: 60 })));
    const want = [GREEN, GREEN, AMBER, AMBER, RED, null];
    imgs.forEach((img, i) => {
      assert.deepEqual([img.width, img.height], [1080, 1350]);
      const top = img.at(540, 500);
      if (want[i]) assert.ok(near(top, want[i], 3), `score ${scores[i]}: ring top ${top}`);
      else assert.ok(lum(top) < 200, `score 0 draws no arc: ${top}`);
    });

    const [a] = imgs;
    // The arc covers 85 % clockwise from the top: 200° is inside it, 243° lies on the bare track,
    // which is 10 % white over the background just outside the ring.
    assert.ok(near(a.at(...ringAt(200)), GREEN, 3), `inside the arc ${a.at(...ringAt(200))}`);
    const track = a.at(...ringAt(243));
    const bg = a.at(...ringAt(243, 240));
    assert.ok(near(track, bg.map((v) => v * 0.9 + 25.5), 8), `track ${track} over ${bg}`);
    // Logo: the shield's fill and the white check mark in the same 3.4× units.
    assert.ok(near(a.at(114, 92), hex('#3b74ff'), 4), `shield ${a.at(114, 92)}`);
    assert.ok(lum(a.at(111, 119)) > 700, `check mark ${a.at(111, 119)}`);
    // Glow at the top right, the darkest stop at the bottom right corner.
    const glow = a.at(900, 120);
    assert.ok(glow[2] > glow[0] + 60, `glow ${glow}`);
    // The bottom right corner lies between the gradient's last two stops.
    const corner = a.at(1078, 1348);
    const [mid, end] = [hex('#0b1430'), hex('#050913')];
    assert.ok([0, 1, 2].every((i) => corner[i] >= end[i] - 1 && corner[i] <= mid[i] + 1), `corner ${corner}`);
    // The score in white in the middle of the ring.
    assert.ok(brightIn(a, 420, 600, 660, 722, 720) > 300);
    // "Antes 60 → Ahora 85" only when the first score was lower.
    assert.ok(brightIn(a, 200, 935, 880, 978) > 100);
    const [same] = await drawCards(vp, [{ ...base, score: 85, first: 85 }]);
    assert.equal(brightIn(same, 200, 935, 880, 978), 0);
  });
});

test('the card: one, two or three tiles at their places', async () => {
  await withPage(`${server.url}/`, {}, async (vp) => {
    const sets = [
      { ...base, score: 50, first: 50 },
      { ...base, score: 70, startup: 1, optimized: true },
      { ...base, score: 85, freed: 3 * GiB, startup: 2, boot: 31, bootBefore: 48, optimized: true },
    ];
    const imgs = await drawCards(vp, sets);
    const y = 1135;
    imgs.forEach((img, k) => {
      const n = k + 1;
      const w = (920 - (n - 1) * 24) / n;
      for (let i = 0; i < n; i++) {
        const x0 = 80 + i * (w + 24);
        const x1 = x0 + w;
        // Just inside each edge the tile's fill lightens the background; just outside it does not.
        assert.ok(lum(img.at(x0 + 6, y)) > lum(img.at(x0 - 6, y)) + 20, `${n} tiles, tile ${i} left edge at ${x0}`);
        assert.ok(lum(img.at(x1 - 6, y)) > lum(img.at(x1 + 6, y)) + 20, `${n} tiles, tile ${i} right edge at ${x1}`);
      }
      // Tiles are 150 high from y 1060.
      assert.ok(lum(img.at(90, 1066)) > lum(img.at(90, 1054)) + 20, `${n} tiles: top`);
      assert.ok(lum(img.at(90, 1204)) > lum(img.at(90, 1216)) + 20, `${n} tiles: bottom`);
    });
  });
});

const cfg = (over = {}) => ({
  mode: 'publico',
  theme: 'dark',
  health: sampleHealth(),
  junkLeft: 0,
  stats: { firstScore: 60, freedBytes: 3 * GiB, startupDisabled: 2 },
  bootHistory: [{ at: 1, sec: 31, boot: 1 }],
  bootBaseline: 48,
  optimizado: true,
  ...over,
});

test('the dialog saves once, then copies and sends with that file; a new dialog saves again', async () => {
  await withPage(`${server.url}/`, { cfg: cfg() }, async (vp) => {
    const s = new ShareDialog(vp);
    await s.open();
    await s.steer();
    assert.equal(await s.message(), 'Por WhatsApp: copiamos la imagen y abrimos el chat. Pegala con Ctrl+V.');

    assert.equal(await s.click('Guardar imagen'), 'Guardada en Imágenes › Vorquel.');
    assert.match(await s.messageHtml(), /<b>Imágenes › Vorquel<\/b>/);
    const [[, saved]] = await s.log('save_png');
    assert.equal(saved.name, `mi-pc-vorquel-${new Date().toISOString().slice(0, 10)}`);
    assert.match(saved.b64, /^data:image\/png;base64,/);
    const png = decodeDataUrl(saved.b64);
    assert.deepEqual([png.width, png.height], [1080, 1350]);
    const path = `C:\\Users\\usuario\\Pictures\\Vorquel\\${saved.name}.png`;
    await vp.page.waitForFunction(() => window.kxShareLog.some((e) => e[0] === 'reveal'));
    assert.deepEqual(await s.log('reveal'), [['reveal', { path }]]);

    assert.equal(await s.click('Copiar imagen'), 'Imagen copiada. Pegala con Ctrl+V donde quieras.');
    assert.deepEqual(await s.log('clipboard'), [['clipboard', { path }]]);

    assert.equal(await s.click('Compartir por WhatsApp'), 'Abrimos WhatsApp. La imagen ya está copiada: pegala en el chat con Ctrl+V.');
    const [[, { url }]] = await s.log('open_external');
    const score = Number(await vp.page.locator('#gauge').getAttribute('data-total'));
    assert.equal(new URL(url).searchParams.get('text'), `Mirá cómo quedó mi PC con Vorquel Vardelo: ${score}/100 🚀 Es gratis: https://vorquel.com.ar/vardelo`);
    assert.equal((await s.log('clipboard')).length, 2);
    assert.equal((await s.log('save_png')).length, 1, 'one file for the whole dialog');

    await s.press('Cerrar');
    assert.equal(await s.isOpen(), false);
    await s.open();
    await s.click('Copiar imagen');
    assert.equal((await s.log('save_png')).length, 2, 'a new dialog saves again');
    // A click on the dimmed backdrop closes it too; one inside the dialog does not.
    await s.dialog().locator('h2').click();
    assert.equal(await s.isOpen(), true);
    await vp.page.mouse.click(8, 60);
    assert.equal(await s.isOpen(), false);
    // Escape closes it as well, and the focus goes back to the button that opened it.
    await s.open();
    await vp.page.keyboard.press('Escape');
    assert.equal(await s.isOpen(), false);
    assert.equal(await vp.page.evaluate(() => document.activeElement.dataset.act), 'share');
  });
});

test('failures are told in the message line, outside text escaped, and WhatsApp still opens', async () => {
  const cases = [
    {
      name: 'save refused',
      plan: { save_png: { reject: 'Acceso denegado <b>x</b>' } },
      save: 'No se pudo guardar: Acceso denegado <b>x</b>',
      copy: 'No se pudo copiar: Acceso denegado <b>x</b>',
      clipboardRuns: 0,
    },
    {
      name: 'clipboard answers not ok',
      plan: { clipboard: { answer: { ok: false, error: 'El portapapeles está ocupado' } } },
      save: 'Guardada en Imágenes › Vorquel.',
      copy: 'No se pudo copiar. Probá con Guardar imagen.',
      clipboardRuns: 2,
    },
    {
      name: 'clipboard script fails',
      plan: { clipboard: { reject: 'el script no respondió' } },
      save: 'Guardada en Imágenes › Vorquel.',
      copy: 'No se pudo copiar: el script no respondió',
      clipboardRuns: 2,
    },
  ];
  await withPage(`${server.url}/`, { cfg: cfg() }, async (vp) => {
    const s = new ShareDialog(vp);
    for (const c of cases) {
      await s.open();
      await s.steer(c.plan);
      assert.equal(await s.click('Guardar imagen'), c.save, c.name);
      assert.doesNotMatch(await s.messageHtml(), /<b>x<\/b>/, `${c.name}: the host's text is shown as text`);
      assert.equal(await s.click('Copiar imagen'), c.copy, c.name);
      // Sharing reports the copy's failure instead of claiming the image is on the clipboard.
      await s.press('Compartir por WhatsApp');
      await vp.page.waitForFunction(() => window.kxShareLog.some((e) => e[0] === 'open_external'));
      assert.equal(await s.message(), c.copy, c.name);
      assert.match((await s.log('open_external'))[0][1].url, /^https:\/\/wa\.me\/\?text=/, c.name);
      assert.equal((await s.log('clipboard')).length, c.clipboardRuns, c.name);
      if (c.plan.save_png) assert.deepEqual(await s.log('reveal'), [], `${c.name}: nothing to show in Explorer`);
      await s.press('Cerrar');
    }

    // After a failed save, the user's next click saves (nothing kept from the failure).
    await s.open();
    await s.steer({ save_png: { reject: 'disco lleno' } });
    assert.equal(await s.click('Guardar imagen'), 'No se pudo guardar: disco lleno');
    await s.steer();
    assert.equal(await s.click('Guardar imagen'), 'Guardada en Imágenes › Vorquel.');
  });
});

test('bad input: no statistics, a 60-character model, broken boot figures still give a whole card', async () => {
  const model = 'Ultra Delgada Profesional Edición Especial 2025 Plus Max XYZ';
  assert.equal(model.length, 60);
  const bad = cfg({ stats: undefined, bootHistory: [{ at: 1, sec: 'lento' }], bootBaseline: 'x', optimizado: false, health: sampleHealth({ pc: { ...sampleHealth().pc, model } }) });
  await withPage(`${server.url}/`, { cfg: bad }, async (vp) => {
    const s = new ShareDialog(vp);
    await s.open();
    await s.steer();
    assert.equal(await s.click('Guardar imagen'), 'Guardada en Imágenes › Vorquel.');
    const img = decodeDataUrl((await s.log('save_png'))[0][1].b64);
    assert.deepEqual([img.width, img.height], [1080, 1350]);
    // One "✓" tile across the card: its right edge at x 1000.
    assert.ok(lum(img.at(994, 1135)) > lum(img.at(1006, 1135)) + 20);
    // The model line is cut before it reaches the right side of the card.
    assert.equal(brightIn(img, 900, 145, 1080, 180, 400), 0);
  });
});

test('the share button: only with a score; the dialog stacks in a narrow window', async () => {
  await withPage(`${server.url}/`, { cfg: cfg({ health: undefined }), speed: 1000 }, async (vp) => {
    assert.equal(await new ShareDialog(vp).shareButton().count(), 0, 'no score yet, no share button');
  });
  await withPage(`${server.url}/`, { cfg: cfg(), width: 700, height: 720 }, async (vp) => {
    const s = new ShareDialog(vp);
    await s.open();
    const card = await s.dialog().locator('canvas').boundingBox();
    const btn = await s.dialog().getByRole('button', { name: 'Compartir por WhatsApp' }).boundingBox();
    assert.equal(Math.round(card.width), 220);
    assert.ok(btn.y >= card.y + card.height, 'the buttons come under the card');
    const wide = await VardeloPage.open(`${server.url}/`, { cfg: cfg() });
    try {
      const w = new ShareDialog(wide);
      await w.open();
      const c2 = await w.dialog().locator('canvas').boundingBox();
      const b2 = await w.dialog().getByRole('button', { name: 'Compartir por WhatsApp' }).boundingBox();
      assert.ok(b2.x >= c2.x + c2.width && b2.y < c2.y + c2.height, 'side by side in a normal window');
      assert.ok((await w.dialog().boundingBox()).width <= 560);
    } finally {
      await wide.close();
    }
  });
});

test('a card the browser could not encode is never sent to be saved', async () => {
  await withPage(`${server.url}/`, { cfg: cfg() }, async (vp) => {
    await vp.page.evaluate(() => {
      HTMLCanvasElement.prototype.toBlob = function (cb) {
        setTimeout(() => cb(null), 0);
      };
    });
    const s = new ShareDialog(vp);
    await s.open();
    await s.steer();
    assert.equal(await s.click('Guardar imagen'), 'No se pudo guardar: no se pudo dibujar la imagen');
    assert.equal(await s.click('Copiar imagen'), 'No se pudo copiar: no se pudo dibujar la imagen');
    assert.deepEqual(await s.log('save_png'), []);
  });
});

test('after a one-click maintenance, its green button opens the dialog in place of the header one', async () => {
  await withPage(`${server.url}/`, { cfg: cfg() }, async (vp) => {
    await vp.waitForScore();
    await vp.page.getByRole('button', { name: 'Mantenimiento en 1 clic' }).click();
    const green = vp.page.locator('.btn.green', { hasText: 'Compartir resultado' });
    await green.waitFor({ timeout: 60000 });
    assert.equal(await new ShareDialog(vp).shareButton().count(), 1, 'only the result\'s button while the result is on show');
    await green.click();
    const s = new ShareDialog(vp);
    await s.dialog().waitFor();
    const total = await vp.gaugeTotal();
    assert.equal(await s.dialog().locator('canvas').getAttribute('aria-label'), `Imagen para compartir: salud ${total} de 100`);
  });
});
