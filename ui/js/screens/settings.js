// "Ayuda y ajustes": switches, the customer link and its actions, the privacy summary, version
// and automatic updates, contact, and how to uninstall.

import { state } from '../state.js';
import { save, openUrl, wsp } from '../host.js';
import { render } from '../shell.js';
import { toast, confirmBox } from '../dialogs.js';
import { updateTray } from '../tray.js';
import { registerApp } from '../registration.js';
import { esc } from '../format.js';
import { icon } from '../icons.js';
import { SHOP_PAGE, SERVICE_PAGE, TOWN, WHATSAPP_LOCAL } from '../deploy.js';
import { versionSectionHtml, updateActions } from '../updates.js';
import { activateView } from './link.js';
import { remindersText, customerLines, uninstallText, registerService, unlink } from '../settings_model.js';

const PRIVACY = [
  ['Qué hace', 'Revisa, limpia y optimiza tu PC'],
  ['Tus datos', 'Se quedan en esta PC'],
  ['Internet', 'No envía tus datos a ningún lado'],
  ['Tus archivos', 'Nunca borra nada sin que lo elijas'],
];

function switchRow(id, title, text, on, act) {
  return `<li class="st-row"><div class="a-txt"><b id="${id}">${title}</b><span>${text}</span></div><button type="button" class="switch" role="switch" aria-checked="${on}" aria-labelledby="${id}" data-act="${act}"></button></li>`;
}

function customerHtml() {
  const { cfg } = state;
  if (cfg.mode === 'cliente') {
    const c = customerLines(cfg, Date.now());
    return `<section class="card action-row st-client" id="st-client"><div class="a-txt"><b>${esc(c.head)}</b><span>${esc(c.text)}</span></div>
<div class="st-acts"><button type="button" class="btn ghost sm" data-act="service">Registrar service nuevo</button><button type="button" class="link" data-act="unlink">Desvincular</button></div></section>`;
  }
  return `<section class="card action-row st-client" id="st-client"><div class="a-txt"><b>¿Le hiciste un service en Vorquel?</b><span>Vinculá el equipo con tu número de orden y te avisamos cuándo le toca el próximo.</span></div>
<button type="button" class="btn ghost sm" data-act="linkPc">Vincular equipo</button></section>`;
}

export function draw(col) {
  const { cfg, info } = state;
  const light = cfg.theme === 'light';
  const privacy = PRIVACY.map(([k, v]) => `<li><span class="st-k">${k}</span><b>${v}</b></li>`).join('');
  col.innerHTML = `<header class="page-head"><h1>Ayuda y ajustes</h1><p class="sub">Cómo funciona, tus datos y cómo contactarnos.</p></header>
<section class="card st-card"><ul class="st-rows">
${switchRow('st-auto-t', 'Abrir al iniciar Windows', 'Queda al lado del reloj. Casi no usa recursos.', cfg.autostart !== false, 'autostart')}
${switchRow('st-rem-t', 'Recordatorios', esc(remindersText(cfg)), cfg.reminders !== false, 'reminders')}
<li class="st-row"><div class="a-txt"><b>Tema</b><span>Claro u oscuro.</span></div><button type="button" class="btn ghost sm" data-act="theme">${light ? 'Pasar a oscuro' : 'Pasar a claro'}</button></li>
</ul></section>
<div class="sec-label">Cliente de Vorquel</div>
${customerHtml()}
<div class="sec-label">Tus datos</div>
<section class="card st-card"><ul class="st-privacy">${privacy}</ul></section>
<div class="sec-label">Versión</div>
${versionSectionHtml()}
<div class="sec-label">Contacto</div>
<section class="card st-card st-contact"><p>Vorquel · <b>${esc(TOWN)}</b></p><p class="st-sub">Servicio técnico y venta de tecnología · WhatsApp ${esc(WHATSAPP_LOCAL)}</p>
<div class="st-grid"><button type="button" class="btn ghost sm" data-act="shop">${icon('bag', 15)}Tienda online</button><button type="button" class="btn ghost sm" data-act="tech">${icon('wrench', 15)}Servicio técnico</button><button type="button" class="btn ghost sm" data-act="whatsapp">${icon('chat', 15)}WhatsApp</button></div></section>
<div class="sec-label">Desinstalar</div>
<section class="card action-row"><div class="a-txt"><b>¿No lo querés más?</b><span>${esc(uninstallText(cfg))}</span></div><button type="button" class="btn ghost sm" data-act="apps">Abrir Aplicaciones</button></section>
<footer class="foot-line"><span>Vorquel Vardelo v${esc(info.version)} · mantenimiento de tu PC, gratis</span><span>Hecho en ${esc(TOWN)}</span></footer>`;

  return {
    actions: {
      ...updateActions,
      autostart(el) {
        state.cfg.autostart = el.getAttribute('aria-checked') !== 'true';
        save();
        registerApp();
        render();
      },
      reminders(el) {
        state.cfg.reminders = el.getAttribute('aria-checked') !== 'true';
        save();
        render();
      },
      theme() {
        state.cfg.theme = state.cfg.theme === 'light' ? 'dark' : 'light';
        save();
        render();
      },
      linkPc() {
        activateView(true);
      },
      async service() {
        const yes = await confirmBox('¿Registrar un service nuevo?', 'Usalo cuando Vorquel te haya hecho la limpieza hoy. El próximo aviso se cuenta desde hoy.', 'Registrar');
        if (!yes || state.cfg.mode !== 'cliente') return;
        registerService(state.cfg, Date.now());
        save();
        updateTray();
        render();
        toast('Service registrado.');
      },
      async unlink() {
        const yes = await confirmBox('¿Desvincular el equipo?', 'Dejás de recibir los avisos de service. El programa sigue funcionando gratis.', 'Desvincular');
        if (!yes) return;
        unlink(state.cfg);
        save();
        updateTray();
        render();
      },
      shop() {
        openUrl(SHOP_PAGE);
      },
      tech() {
        openUrl(SERVICE_PAGE);
      },
      whatsapp() {
        wsp('Hola Vorquel, te escribo desde Vorquel Vardelo.');
      },
      apps() {
        openUrl('ms-settings:appsfeatures');
      },
    },
  };
}
