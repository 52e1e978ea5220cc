// The maker's deployment values, fixed at build time (the settings document never holds them).

export const BUILT_IN_VERSION = '1.0.0';
export const SITE = 'https://vorquel.com.ar';
export const SITE_LABEL = SITE.replace(/^https?:\/\//, '');
// The same page the tray menu opens: the site root.
export const SHOP_PAGE = `${SITE}/`;
export const APPOINTMENT_PAGE = `${SITE}/turnos`;
export const CRM_VERIFY_URL = 'https://app.vorquel.com.ar/api/verificar-orden';
export const WHATSAPP_NUMBER = '5493510000000';
export const TOWN = 'Córdoba';
// Share card: the page where anyone can download the program (on the card and in the WhatsApp text).
export const DOWNLOAD_PAGE = `${SITE}/vardelo`;
// Settings screen: the technical-service page and the shop's number as people dial it locally.
export const SERVICE_PAGE = `${SITE}/servicio-tecnico`;
export const WHATSAPP_LOCAL = '351 000-0000';
